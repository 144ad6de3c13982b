#pragma once

#include <chrono>
#include <string_view>

namespace orvane::log {

enum class Level { info, warn, error };

// Queues one console line, "<UTC time> <LEVEL> <text>": info lines go to standard output, the
// others to standard error. Never blocks: a thread per stream writes the lines, and when its queue is
// full (a stream nobody reads) lines are dropped and counted, and the count is written once the
// stream moves again.
void line(Level level, std::string_view text);

// Waits until the lines queued so far are written, or until `deadline`; true when they are.
bool flush(std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// At the end of the process: gives the writer a short while to write what is queued, without
// ever waiting on a stream that does not move.
void flush_before_exit();

}  // namespace orvane::log
