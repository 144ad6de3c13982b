#pragma once

#include <sys/types.h>

#include <array>
#include <string>

namespace orvane::process {

// The process groups of the children the program starts (npm, the debug console) end with the
// program, however it ends: a normal quit, a crash or a kill. A small process of its own, the
// watchdog, is told of each group while it runs; once the program is gone it asks each group
// still registered to end (SIGTERM, then SIGKILL after a grace period) and leaves.
//
// Called once, first thing at start-up, while the program has no other thread.
void start_watchdog();

// Registers a child's process group (a child started as the leader of a group or session of its
// own) for as long as the object lives; nothing happens when no watchdog runs.
class TrackedGroup {
public:
    explicit TrackedGroup(pid_t group);
    ~TrackedGroup();
    TrackedGroup(const TrackedGroup&) = delete;
    TrackedGroup& operator=(const TrackedGroup&) = delete;

private:
    pid_t group_;
};

// This run of the program as a child that outlives the program's own end can tell it: its process
// id and its start time in clock ticks after boot (field 22 of /proc/<pid>/stat), since a reused
// id has another. A child started by a terminal's server, out of the watchdog's reach, watches it.
std::array<std::string, 2> program_identity();

}  // namespace orvane::process
