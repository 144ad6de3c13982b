/*
 * Decides whether a path may be deleted or replaced, judging where the entry itself lies on disk.
 * own_location resolves the holding folder and puts the last name back unfollowed;
 * removable_inside compares that place with a resolved root, and build_result_location checks its
 * name. A path that cannot be resolved ends in a failed Result, never in a guess.
 */
#include "paths/owned_paths.h"

#include <algorithm>
#include <system_error>

#include "common/utf8.h"

namespace orvane::paths {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kBuildResultSuffix = "_dist";

std::string shown(const fs::path& path) { return lossy_utf8(path.native()); }

// Without trailing separators, so the last name is the entry itself.
fs::path without_trailing_separator(fs::path path) {
    while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

}  // namespace

bool is_within(const fs::path& inner, const fs::path& outer) {
    // Whole names are compared: for outer /tmp/a and inner /tmp/ab the walk stops at "a", outer is
    // not used up and the answer is false, where a string prefix test would say true.
    const auto [outer_end, inner_at] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outer_end == outer.end();
}

Result<fs::path> own_location(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = without_trailing_separator(fs::absolute(path, ec));
    // the system would take the part before a NUL for the whole path
    if (ec || path.empty() || path.native().find('\0') != std::string::npos) return fail("路径无效: " + shown(path));
    const fs::path name = absolute.filename();
    // "/" has no last name, and "." and ".." name no entry of their own, so these are resolved
    // whole.
    const bool reaches_a_folder = name.empty() || name == "." || name == "..";
    fs::path location = reaches_a_folder ? fs::canonical(absolute, ec) : fs::canonical(absolute.parent_path(), ec);
    if (ec) return fail("路径所在的文件夹不存在: " + shown(path));
    if (!reaches_a_folder) location /= name;
    return location;
}

Result<fs::path> removable_inside(const fs::path& path, const Result<fs::path>& root) {
    const std::string refused = "拒绝删除程序临时目录以外的路径: " + shown(path);
    if (!root) return fail(refused);
    std::error_code ec;
    const fs::path owned = fs::canonical(*root, ec);
    Result<fs::path> location = own_location(path);
    if (ec || !location || *location == owned || !is_within(*location, owned)) return fail(refused);
    return location;
}

Result<fs::path> build_result_location(const fs::path& target) {
    Result<fs::path> location = own_location(target);
    // a chosen folder that is gone is told as such, not as a wrong name
    if (!location) return location;
    const std::string name = location ? location->filename().string() : std::string();
    // "_dist" alone is too short. A target such as "x_dist/sub/.." resolves to x_dist but ends in
    // "..", so the second comparison refuses it.
    const bool named_by_us = name.size() > kBuildResultSuffix.size() && name.ends_with(kBuildResultSuffix) &&
                             location->filename() == without_trailing_separator(target).filename();
    if (!named_by_us) return fail("拒绝替换所选文件夹中 <项目名>_dist 以外的路径: " + shown(target));
    return location;
}

}  // namespace orvane::paths
