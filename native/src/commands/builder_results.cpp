/*
 * Checks build output, copies it to a folder the user chose, removes build leftovers and reports
 * on or clears the npm cache, each as a JSON reply for the page. The copy runs every path check
 * before the first removal, so a refusal leaves the disk as it was. Cleanup takes its paths from
 * the caller and acts only on locations the temp root rule admits. Nothing is kept between calls:
 * the roots and the chosen-folder test are passed in.
 */
#include "commands/builder_results.h"

#include <cstdint>
#include <system_error>

#include "commands/builder_cache.h"
#include "commands/builder_files.h"
#include "commands/console.h"
#include "commands/update_folders.h"
#include "commands/write_grants.h"
#include "common/os_error.h"
#include "common/utf8.h"
#include "paths/owned_paths.h"

namespace orvane::commands::builder {
namespace fs = std::filesystem;
namespace {

// Absolute, with "." and ".." and links resolved and no trailing separator.
fs::path resolved(const fs::path& path) {
    // A path that can't be resolved on disk falls back to a purely textual clean-up, where links
    // stay unresolved.
    std::error_code ec;
    fs::path out = fs::weakly_canonical(fs::absolute(path), ec);
    if (ec) out = fs::absolute(path).lexically_normal();
    // A trailing separator leaves an empty file name: "/a/b/" becomes "/a/b", while "/" has no
    // relative part and stays.
    if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
    return out;
}

}  // namespace

// Copies nothing: it confirms that the folder exists and hands both values back.
Result<nlohmann::json> save_build_result(const std::string& distPath, const std::string& projectName) {
    log_line("准备保存构建结果: " + distPath);
    if (!path_exists(distPath)) return fail("构建输出目录不存在");
    return nlohmann::json{
        {"success", true}, {"distPath", distPath}, {"projectName", projectName}, {"message", "构建完成，准备保存"}};
}

Result<nlohmann::json> copy_build_result(const std::string& distPath, const std::string& targetPath,
                                         const Result<fs::path>& temp_root, const ChosenFolder& chosen) {
    log_line("复制构建结果: " + distPath + " -> " + targetPath);
    if (!path_exists(distPath)) return fail("构建输出目录不存在");
    const fs::path dist = resolved(distPath);
    if (!paths::removable_inside(dist, temp_root))
        return fail("复制构建结果失败: 构建输出目录不在程序临时目录中: " + distPath);
    // Both directions matter: a target inside the output would be copied into itself, and with
    // output "/t/x/dist" and target "/t/x" removing the old target would delete the source.
    if (const fs::path target = resolved(targetPath); paths::is_within(target, dist) || paths::is_within(dist, target))
        return fail("复制构建结果失败: 目标目录与构建输出目录重叠");
    Result<fs::path> target = paths::build_result_location(targetPath);
    if (!target) return fail("复制构建结果失败: " + target.error());
    if (!chosen(target->parent_path()))
        return fail("复制构建结果失败: " + std::string(kRefusedFolderText) + targetPath);
    // the chosen folder admits the result folder and what is copied into it, but never the
    // program's own state: not written there, and not removed with an old result
    const PageWriteFolder chosen_folder(target->parent_path());
    // The chosen folder is the target's parent, so each path is checked with the result's name in
    // front: "assets/a.js" for target "/out/app_dist" is checked as "app_dist/assets/a.js".
    const fs::path result_name = target->filename();
    const PlaceJudge judge = [&](const fs::path& below) -> Status {
        if (Result<fs::path> place = chosen_folder.check(result_name / below); !place) return Error{place.error()};
        return nullptr;
    };
    // The empty path asks about the chosen folder itself, before anything in it is touched.
    if (Result<fs::path> admitted = chosen_folder.check(fs::path()); !admitted)
        return fail("复制构建结果失败: " + admitted.error());
    if (holds_own_state(*target)) return fail("复制构建结果失败: " + std::string(kRefusedOwnStateText) + targetPath);
    std::error_code ec;
    // The link itself is looked at, so a dangling link at the target counts as existing and is
    // removed too.
    if (fs::exists(fs::symlink_status(*target, ec))) {
        if (const std::error_code removed = remove_folder_tree(*target))
            return fail("删除已存在的目标目录失败: " + os_error_text(removed));
    }
    if (Status copied = copy_dir_recursive(distPath, *target, judge); !copied)
        return fail("复制构建结果失败: " + copied.error());
    return nlohmann::json{{"success", true}, {"savedPath", targetPath}, {"message", "构建结果已保存"}};
}

// Paths refused by the rule are passed over like missing ones: nothing of
// them is touched and the page learns nothing about them.
nlohmann::json cleanup_build_temp(const std::vector<std::string>& tempPaths, const Result<fs::path>& temp_root) {
    // One failure doesn't stop the rest: of three paths, one removed, one missing and one failing,
    // the reply has cleanedCount 1, one error and success false.
    std::vector<std::string> errors;
    int cleaned = 0;
    for (const std::string& path : tempPaths) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(path, ec))) continue;
        Result<fs::path> where = paths::removable_inside(path, temp_root);
        // another running program's update waits there to be installed
        if (!where || lies_in_another_programs_update_folder(*where, temp_root)) continue;
        // The location the rule returned is removed, not the path as the caller spelled it.
        if (const std::error_code removed = remove_folder_tree(*where)) {
            std::string error = "清理临时目录失败 " + path + ": " + os_error_text(removed);
            log_line(error);
            errors.push_back(std::move(error));
        } else {
            log_line("已清理临时目录: " + path);
            ++cleaned;
        }
    }
    const std::string count = std::to_string(cleaned);
    std::string message = errors.empty()
                              ? "已清理 " + count + " 个临时目录"
                              : "清理了 " + count + " 个临时目录，" + std::to_string(errors.size()) + " 个失败";
    return nlohmann::json{
        {"success", errors.empty()}, {"cleanedCount", cleaned}, {"errors", errors}, {"message", message}};
}

// Carries no totalSizeMB, unlike the figures of an existing root.
nlohmann::json missing_cache_stats(const fs::path& cache_root) {
    return nlohmann::json{
        {"cachePath", lossy_utf8(cache_root.native())}, {"exists", false}, {"cacheCount", 0}, {"totalSize", 0}};
}

nlohmann::json get_npm_cache_stats(const fs::path& cache_root) {
    if (!path_exists(cache_root)) return missing_cache_stats(cache_root);
    nlohmann::json stats{{"cachePath", lossy_utf8(cache_root.native())}};
    std::int32_t count = 0;
    std::uint64_t total = 0;
    // A root that can't be opened or read to its end still yields a reply, with the entries
    // counted so far.
    std::error_code ec;
    fs::directory_iterator it(cache_root, ec);
    if (!ec) {
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            // A separate code keeps one entry's failure from being taken for a failure of the
            // walk.
            std::error_code item_error;
            if (!it->is_directory(item_error) || !it->path().filename().native().starts_with(kCacheEntryPrefix))
                continue;
            // Counted before it is measured: an entry whose size can't be read adds to the count
            // but not to the total.
            ++count;
            if (Result<std::uint64_t> size = dir_size(it->path())) total += *size;
        }
    }
    // The MB figure is in units of 1024 * 1024 bytes, so 1572864 bytes give 1.5.
    stats.update({{"exists", true},
                  {"cacheCount", count},
                  {"totalSize", total},
                  {"totalSizeMB", static_cast<double>(total) / 1024.0 / 1024.0}});
    return stats;
}

// Removes the whole root, including items the figures pass over; a root that doesn't exist is
// already a success.
Result<nlohmann::json> clear_npm_cache(const fs::path& cache_root) {
    if (path_exists(cache_root)) {
        if (const std::error_code removed = remove_folder_tree(cache_root))
            return fail("清理缓存失败: " + os_error_text(removed));
    }
    return nlohmann::json{{"success", true}, {"message", "npm缓存已清理"}};
}

}  // namespace orvane::commands::builder
