#pragma once

#include <string_view>

#include "ipc/call.h"

namespace orvane::ipc {

// Where a body runs: the pool of quick commands; the lane of bodies that wait on the user or a
// child program; for a body that mostly waits on the network, a thread of its own; and for the
// restart, a thread of its own on a lane that no number of downloads can fill.
enum class Lane { quick, blocking, own_thread, restart };

struct CommandRow {
    std::string_view name;
    Answer (*run)(const Call& call);
    Lane lane = Lane::quick;
};

// The row whose name equals `name` byte for byte, or null.
const CommandRow* find_command(std::string_view name);

}  // namespace orvane::ipc
