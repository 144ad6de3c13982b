#pragma once

namespace orvane {

// When the web process lets go of memory. The script engine counts only its own objects, not the
// page elements they hold, so a session that builds and drops many nodes (every edit mounts and
// takes down components) leaves hundreds of megabytes of dropped elements waiting for a collection
// the engine sees no need for. Above the first share of the limit the process collects and drops
// its caches; above the second it also discards compiled code. The limit leaves a large project
// room, and the process is never ended for its size.
struct WebProcessMemory {
    unsigned limit_mb;
    double collect_above;
    double release_all_above;
};

inline constexpr WebProcessMemory kWebProcessMemory{2048, 0.25, 0.5};

}  // namespace orvane
