#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/filesystem.h"
#include "common/result.h"

namespace orvane::commands {

// `file_name` with the number n put before its extension: "demo (1).zip", "a (2).tar.gz",
// "notes (3)"; n 0 gives the name itself.
std::string numbered_name(std::string_view file_name, int n);

// Writes `data` as a new file of `folder` (absolute; made when missing): at `file_name`, or when
// anything lies there (a file, a link, a FIFO) at the first free numbered_name. What is already
// there is never replaced nor written through, and a file appears at its name whole or not at
// all. Gives the path written, or the bare cause.
Result<std::filesystem::path> save_as_new_file(const std::filesystem::path& folder, const std::string& file_name,
                                               std::string_view data);

// The name a download gets: without leading dots, so that it is never a hidden file (in a download
// folder that is the home folder, ".profile" would be run at the next login); a name of dots only
// becomes "download".
std::string download_name(std::string_view file_name);

// A file the page hands to the user without asking where: into the user's download folder, under
// download_name.
Result<std::string> save_blob_to_downloads(ByteBuffer blob_data, std::string filename);

}  // namespace orvane::commands
