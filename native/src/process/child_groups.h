#pragma once

#include <sys/types.h>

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

}  // namespace orvane::process
