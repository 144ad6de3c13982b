#pragma once

#include <string_view>

namespace orvane::commands {

// Every console line of the project, file and build commands starts with it.
inline constexpr std::string_view kNativeLogTag = "[Native] ";

// Writes the tag, the text and a line end to standard output in one piece.
void console_line(std::string_view text);

}  // namespace orvane::commands
