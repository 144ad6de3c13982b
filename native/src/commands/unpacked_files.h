#pragma once

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <map>

#include "common/result.h"

namespace orvane::commands {

using ContentDigest = std::array<unsigned char, 32>;

// What an entry held once the program had unpacked it: its kind, and for a file its size and the
// SHA-256 of its content.
struct UnpackedEntry {
    mode_t type;
    off_t size = 0;
    ContentDigest digest{};
};

// A file read to its end: how much, and the SHA-256 of it.
struct ReadThrough {
    off_t size = 0;
    ContentDigest digest{};
};

// Reads `in` to its end, writing what it reads to `out` when that is open (not -1). Fails with
// the cause.
Result<ReadThrough> read_through(int in, int out);

// The entries the program unpacked into an update folder, as they stood once it was done: an
// install takes exactly these, with the same content, or nothing.
class UnpackedFiles {
public:
    // Every entry below `folder` and the folder itself (as "."), links not followed, leaving out
    // the program's own mark.
    static Result<UnpackedFiles> record(const std::filesystem::path& folder);

    // `relative` was recorded, of the kind (and for a file the size) `now` tells.
    bool is_as_unpacked(const std::filesystem::path& relative, const struct stat& now) const;
    // `relative` was recorded as a file that held what `read` read.
    bool holds_as_unpacked(const std::filesystem::path& relative, const ReadThrough& read) const;
    const std::map<std::filesystem::path, UnpackedEntry>& entries() const { return entries_; }

private:
    std::map<std::filesystem::path, UnpackedEntry> entries_;
};

}  // namespace orvane::commands
