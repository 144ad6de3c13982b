#pragma once

#include <cstdint>

#include "common/result.h"

namespace orvane::commands {

struct ZipDirectory {
    std::uint64_t entries = 0;
};

// Finds the end record of the zip archive open at `fd` and walks the entry
// headers of the central directory it describes, without keeping them.
// Fails with a text that says what is wrong when the end record is missing,
// the directory claims more than the file holds, or its headers are cut off
// or damaged: the archive reader would otherwise refuse such a file with a
// vague text, or read it another way.
Result<ZipDirectory> check_zip_directory(int fd);

}  // namespace orvane::commands
