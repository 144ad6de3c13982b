#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace orvane::commands {

// Starts argv[0] from the PATH with exactly these arguments (no shell),
// standard input from /dev/null, and does not wait for it; the child is
// reaped by the system. The error is the cause text.
Status start_detached(const std::vector<std::string>& argv);

}  // namespace orvane::commands
