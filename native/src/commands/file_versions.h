#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace orvane::commands {

// What this program window last read or wrote of each file, so that a save never replaces unseen
// what another window or another program wrote there since. A version is the file's identity:
// device and inode (a save that renames a new file over it changes them) with its size and its
// modification time in nanoseconds (a write in place changes those).
struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileVersion&) const = default;
};
FileVersion version_of(const struct stat& st);

// A read of the regular file open as `fd` went through; `before` is its state taken before the
// read, so that a change while it was read counts as one made after it.
void note_file_read(int fd, const struct stat& before);

// This window wrote the file at `place` in place, through `fd`, which is still open.
void note_file_written(const std::filesystem::path& place, int fd);

// How a save lands over the file at its place. Each notes the version it wrote.
enum class Landing {
    // a plain rename: the program's own files, and writes that are no saves of a project
    plain,
    // a save of the page's: only over the version this window last read or wrote (or over
    // nothing), else refused with kChangedOnDiskText
    if_unchanged,
    // the user chose to replace what the file holds now
    replacing,
};

// The early answer for a save about to begin: refused when the file already differs from what
// this window last read or wrote of it. Landing decides again, under the lock.
Status check_unchanged(const std::filesystem::path& file);

// Renames `temp` (written and flushed, open as `temp_fd`) over `name` in `folder`, the place of
// `file`. For the page's saves the check and the rename happen under a lock on the folder that
// every program window takes the same way, so that no other window's save slips in between
// them; a file that is gone is created again, but never over one made meanwhile. The version
// written is noted. Each failure is the bare cause text.
Status land_file(int folder, const std::string& temp, int temp_fd, const std::string& name,
                 const std::filesystem::path& file, Landing landing);

inline constexpr std::string_view kChangedOnDiskText =
    "文件在本窗口上次读取或保存之后已被其他窗口或程序改动，这次保存没有写入";

// How many files are remembered at most; the one used longest ago gives way first.
inline constexpr std::size_t kFileVersionsAtMost = 4096;

}  // namespace orvane::commands
