#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace orvane::commands {

// One entry as the central directory names it, with the method and the
// general-purpose flags its local header gives: the archive reader goes by
// the local ones.
struct ZipDirectoryEntry {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t local_method = 0;
    std::uint16_t flags = 0;
    std::uint16_t local_flags = 0;
};

struct ZipDirectory {
    std::vector<ZipDirectoryEntry> entries;
};

// Finds the end record of the zip archive open at `fd` and walks the entry
// headers of the central directory it describes, and the local header each
// one points at. Fails with a text that says what is wrong when the end
// record is missing, the directory claims more than the file holds, its
// headers are cut off or damaged, an entry points at no local header, or two
// entries point at the same one: the archive reader would otherwise refuse
// such a file with a vague text, or read it another way (one file for
// several names).
Result<ZipDirectory> check_zip_directory(int fd);

}  // namespace orvane::commands
