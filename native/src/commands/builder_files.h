#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "common/result.h"

namespace orvane::commands::builder {

// The file system can report the path's metadata, following links.
bool path_exists(const std::filesystem::path& path);

// Merges a copy of `source` into `target`. Links are copied as links, never
// followed, so relative links (node_modules/.bin) keep working in the copy
// and a link cycle cannot make the copy run on. `judge`, when given, is asked
// of each file, folder and link's path below `target` before that is
// written; its bare cause ends the copy.
using PlaceJudge = std::function<Status(const std::filesystem::path& below)>;
Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& target,
                          const PlaceJudge& judge = {});

// Bytes of all files below `folder`; links to folders are followed, but each
// folder is measured once, so a link back up the tree ends the descent.
Result<std::uint64_t> dir_size(const std::filesystem::path& folder);

// Removes a folder with everything below it; a link is removed as a link,
// any other non-folder is refused (not a directory).
std::error_code remove_folder_tree(const std::filesystem::path& path);

// The whole file as UTF-8 text; a file that is not valid UTF-8 fails.
Result<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace orvane::commands::builder
