#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace orvane::commands {

// Each failure is the bare cause text; the bodies put their own words in front.

// Writes all of `data` to an open descriptor; false with errno set on failure.
bool write_all(int fd, std::string_view data);

// Creates the folder that holds `file` with every missing level; nothing to
// do for a bare file name.
Status create_parent_folders(const std::filesystem::path& file);

// Creates or truncates `file` and writes `data`. `no_follow` refuses a link
// in the last component.
Status write_whole_file(const std::filesystem::path& file, std::string_view data, bool no_follow = false);

// Writes `data` to a new file beside `file`, flushes it to disk and renames
// it over `file`: a failure at any point leaves the old file as it was.
Status replace_file_atomically(const std::filesystem::path& file, std::string_view data);

// A fresh name beside `file`: ".<file name>.<8 letters or digits><extension>".
std::filesystem::path unique_name_beside(const std::filesystem::path& file, std::string_view extension);

// Removes what interrupted writes of `file` left beside it under unique_name_beside's names. A
// writer still at work holds a lock on its own file, so only abandoned ones go; other names,
// links and what is not a regular file stay.
void remove_abandoned_beside(const std::filesystem::path& file, std::string_view extension);

// Reads `file`; with `within`, only when the file it opens (links followed)
// really lies below `within`'s real path, else fails with
// kOutsideFolderText and the path, unread.
Result<std::string> read_whole_file(const std::filesystem::path& file,
                                    const std::optional<std::filesystem::path>& within = std::nullopt);
inline constexpr std::string_view kOutsideFolderText = "文件的实际位置在所给文件夹之外: ";

// True when the metadata of `path` (links followed) can be read.
bool path_exists(const std::filesystem::path& path);

}  // namespace orvane::commands
