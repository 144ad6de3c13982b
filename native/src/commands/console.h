#pragma once

#include <string_view>

namespace orvane::commands {

// One console line of the project, file and build commands, with their tag.
void log_line(std::string_view text);

}  // namespace orvane::commands
