#pragma once

#include <string_view>

#include "ipc/call.h"

namespace orvane::ipc {

// Where a body runs: the pool of quick commands; the lane of bodies that wait on the user or a
// child program; or, for a body that mostly waits on the network, a thread of its own.
enum class Lane { quick, blocking, own_thread };

struct CommandRow {
    std::string_view name;
    Answer (*run)(const Call& call);
    Lane lane = Lane::quick;
};

// The row whose name equals `name` byte for byte, or null.
const CommandRow* find_command(std::string_view name);

}  // namespace orvane::ipc
