#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"

namespace orvane::commands {

// Unpacks every entry of the zip archive below `extract_to`, in archive
// order, with the error texts of the extract command. Before anything is
// written, an archive is refused that holds an encrypted entry, an entry of
// a method not read, a name that would leave `extract_to`, or two names that
// land on one path; no link below `extract_to` is followed.
// Each file's content streams through a hidden file beside it, which takes
// the file's name once its CRC-32 has checked.
// `judge`, when given, is asked of every entry's path below `extract_to`
// before anything is written; its bare cause refuses the archive.
using EntryJudge = std::function<Status(const std::filesystem::path& below)>;
Status extract_zip_archive(const std::string& zip_path, const std::string& extract_to, const EntryJudge& judge = {});

}  // namespace orvane::commands
