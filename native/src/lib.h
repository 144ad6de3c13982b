#pragma once

namespace orvane {

// The whole start-up: builds the generated context on its own thread, runs
// the host and ends the process with the host's exit code.
[[noreturn]] void run();

// From here on a fault that no code catches, on any thread, writes its text to standard error
// and ends the process with exit code 101 instead of an abort.
void install_fatal_stop();

}  // namespace orvane
