#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/file_versions.h"
#include "common/result.h"
#include "common/unique_fd.h"

namespace orvane::commands {

// Each failure is the bare cause text; the bodies put their own words in front.

// Writes all of `data` to an open descriptor; false with errno set on failure.
bool write_all(int fd, std::string_view data);

// The writes below take `file` where the write lands, as landing_place answers it: absolute, links
// on the way and at its last name resolved. They reach its folder one name at a time from the
// root and follow no link, so a link swapped in after that answer leads nowhere else; what is
// written is written relative to the folder reached.

// Opens `folder` (absolute) that way, for use with the *at calls; with `create_missing`, makes
// its missing levels on the way. A link on the way fails the call.
Result<UniqueFd> open_checked_folder(const std::filesystem::path& folder, bool create_missing);

// Creates the folder that holds `file` with every missing level.
Status create_parent_folders(const std::filesystem::path& file);

// Creates `file` or writes over what it holds, in place, only when it is a regular file of one
// name: a file of several names (a hard link) would be changed wherever its other names lie. The
// version written is noted (file_versions.h).
Status write_whole_file(const std::filesystem::path& file, std::string_view data);
inline constexpr std::string_view kHardLinkedText = "拒绝就地写入有多个名称（硬链接）的文件: ";

// Writes `data` to a new file beside `file`, flushes it to disk and renames it over `file` as
// `landing` says: a failure at any point leaves the old file as it was.
Status replace_file_atomically(const std::filesystem::path& file, std::string_view data,
                               Landing landing = Landing::plain);

// A fresh name for a file beside `file_name`: ".<file name>.<8 letters or digits><extension>".
std::string unique_name_beside(const std::string& file_name, std::string_view extension);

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

// Reads the regular file `file` of at most kLargestReadBytes, the version read noted for the
// saves that follow (file_versions.h); anything else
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
