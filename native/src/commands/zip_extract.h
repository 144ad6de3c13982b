#pragma once

#include <string>

#include "common/result.h"

namespace orvane::commands {

// Unpacks every entry of the zip archive below `extract_to`, in archive
// order, with the error texts of the extract command. Names that would
// leave `extract_to` fail the extraction, and no link below it is followed.
Status extract_zip_archive(const std::string& zip_path, const std::string& extract_to);

}  // namespace orvane::commands
