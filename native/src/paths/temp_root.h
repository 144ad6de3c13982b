#pragma once

#include <filesystem>

#include "common/result.h"

namespace orvane::paths {

// The private per-user folder inside the system temporary folder,
// "orvane-<uid>": created with mode 0700 when missing; refused when it is a
// link, not a folder, or owned by someone else; tightened to 0700 when it is
// ours but open to others. The error is the cause text.
Result<std::filesystem::path> private_temp_root();

// Where that folder is, without creating or checking it.
std::filesystem::path private_temp_root_path();

}  // namespace orvane::paths
