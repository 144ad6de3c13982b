#pragma once

#include <cstdint>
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

// The file a write of `file` really lands in: `file` itself, or where the
// chain of links at its last component ends (also a target that does not
// exist yet). A loop of links fails. Whatever replaces a file by renaming
// over it renames over this one, so a link stays a link.
Result<std::filesystem::path> link_target(const std::filesystem::path& file);

// Writes `data` to a new file beside `file`, flushes it to disk and renames
// it over `file`: a failure at any point leaves the old file as it was. A
// link at `file` stays a link: the rename is beside and over its target.
Status replace_file_atomically(const std::filesystem::path& file, std::string_view data);

// A fresh name beside `file`: ".<file name>.<8 letters or digits><extension>".
std::filesystem::path unique_name_beside(const std::filesystem::path& file, std::string_view extension);

// Removes what interrupted writes of `file` left beside it under unique_name_beside's names. A
// writer still at work holds a lock on its own file, so only abandoned ones go; other names,
// links and what is not a regular file stay.
void remove_abandoned_beside(const std::filesystem::path& file, std::string_view extension);

// A path the page names with a NUL in it is refused: the system would read it cut there.
inline constexpr std::string_view kNulInPathText = "file name contained an unexpected NUL byte";

// Opens `file` for reading without waiting on it, when it is a regular file;
// else fails with the cause (kNulInPathText for a NUL, kNotRegularFileText and
// the path for a FIFO, a device or a folder). The descriptor is the caller's
// to close.
Result<int> open_regular_for_reading(const std::filesystem::path& file);

// Reads the regular file `file` of at most kLargestReadBytes; anything else
// (a FIFO, a device, a folder) is refused without waiting on it. With
// `within`, only when the file it opens (links followed) really lies below
// `within`'s real path, has no other name (a hard link) and `within` is no
// link itself, else fails with kOutsideFolderText and the path, unread.
Result<std::string> read_whole_file(const std::filesystem::path& file,
                                    const std::optional<std::filesystem::path>& within = std::nullopt);
inline constexpr std::string_view kOutsideFolderText = "文件的实际位置在所给文件夹之外: ";
inline constexpr std::string_view kNotRegularFileText = "不是普通文件: ";
// Far above any project the editor can hold (its text as one string, then the parsed design)
// or any picture it shows; the page gets the file whole in one reply.
inline constexpr std::uint64_t kLargestReadBytes = std::uint64_t(512) << 20;
inline constexpr std::string_view kTooLargeText = "文件超过512 MiB的读取上限: ";

// True when the metadata of `path` (links followed) can be read.
bool path_exists(const std::filesystem::path& path);

}  // namespace orvane::commands
