#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"

namespace orvane::paths {

// Where `path` itself is: the folder holding it with links and ".." resolved,
// its own last name kept unfollowed, so a link there stands for the link and
// not for what it points at. A path ending in "." or ".." is the folder it
// reaches. Fails when the holding folder does not exist.
Result<std::filesystem::path> own_location(const std::filesystem::path& path);

// The one rule for commands that delete or replace a path the page names:
// the path's own location when it lies strictly below `root` (resolved the
// same way); anything else, the root itself included, is refused with
// "拒绝删除程序临时目录以外的路径: " and the path.
Result<std::filesystem::path> removable_inside(const std::filesystem::path& path,
                                               const Result<std::filesystem::path>& root);

// The other place a command may replace: the build result folder the program
// names "<name>_dist", directly inside an existing folder the user chose.
// Judged on its own location like the above; other names are refused.
Result<std::filesystem::path> build_result_location(const std::filesystem::path& target);

// `inner` is `outer` or lies below it, compared name by name.
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace orvane::paths
