#pragma once

namespace orvane {

// The whole start-up: builds the generated context on its own thread, runs
// the host and ends the process with the host's exit code.
[[noreturn]] void run();

}  // namespace orvane
