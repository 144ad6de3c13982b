#pragma once

#include <string>

#include "common/result.h"

namespace orvane::commands {

// Unpacks every entry of the zip archive below `extract_to`, in archive
// order, with the error texts of the extract command. Names that would
// leave `extract_to` fail the extraction, and no link below it is followed.
// Each file's content streams through a hidden file beside it, which takes
// the file's name once its CRC-32 has checked.
Status extract_zip_archive(const std::string& zip_path, const std::string& extract_to);

}  // namespace orvane::commands
