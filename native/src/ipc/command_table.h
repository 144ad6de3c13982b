#pragma once

#include <string_view>

#include "ipc/call.h"

namespace orvane::ipc {

struct CommandRow {
    std::string_view name;
    Answer (*run)(const Call& call);
    // A body that mostly waits on the network runs on a thread of its own
    // instead of holding a worker of the pool.
    bool own_thread = false;
};

// The row whose name equals `name` byte for byte, or null.
const CommandRow* find_command(std::string_view name);

}  // namespace orvane::ipc
