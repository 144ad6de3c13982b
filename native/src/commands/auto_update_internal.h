#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace orvane::commands::update_detail {

// One console line of the module, tagged.
void say(std::string_view text);

// A path's plain text for console lines, error texts and replies; the reply
// writer replaces what is not UTF-8.
inline std::string text_of(const std::filesystem::path& path) { return path.string(); }

// The whole content of a file, with the given error prefixes for opening and reading.
Result<std::string> read_whole_file(const std::filesystem::path& path, std::string_view open_failed,
                                    std::string_view read_failed);

// Called after each file an install renames into place; a test stops the process there.
inline void (*after_file_placed)() = nullptr;

}  // namespace orvane::commands::update_detail
