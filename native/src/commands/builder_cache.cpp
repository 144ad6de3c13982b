/*
 * Reuses installed node_modules folders between builds whose dependencies match. A project's
 * package.json is reduced to a number that names an entry folder below the cache root; restoring
 * copies that entry into the project, and saving copies the project's folder into a new entry.
 * Both find the name through entry_path, so they agree on it as long as package.json does not
 * change in between. Failures are logged and go no further: restore answers false and save just
 * ends, since a build can do without the cache.
 */
#include "commands/builder_cache.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>

#include "commands/builder_files.h"
#include "commands/console.h"
#include "common/os_error.h"
#include "common/utf8.h"
#include "config/siphash.h"

namespace orvane::commands::builder {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A missing section, or one that is not an object, adds nothing and is no error.
void append_members(std::string& out, const nlohmann::json& package, const char* key, std::string_view prefix) {
    const auto it = package.find(key);
    if (it == package.end() || !it->is_object()) return;
    // The object keeps its members sorted by their bytes, the last of
    // duplicate names having replaced the earlier ones while parsing.
    for (const auto& [name, value] : it->items()) {
        out.append(prefix).append(name).push_back(':');
        out += value.dump();
    }
}

std::string path_text(const fs::path& path) { return lossy_utf8(path.native()); }

// The entry a project's package.json files under, or nothing when that file
// cannot be read.
std::optional<fs::path> entry_path(const fs::path& cache_root, const fs::path& project) {
    Result<std::string> package = read_utf8_file(project / "package.json");
    if (!package) return std::nullopt;
    Result<std::uint64_t> fingerprint = dependency_fingerprint(*package);
    std::uint64_t value;
    if (fingerprint) {
        value = *fingerprint;
    } else {
        log_line("计算依赖哈希失败: " + fingerprint.error() + ", 回退到原始方法");
        // Text that does not parse still gets an entry, named after the whole text, so here even a
        // change of white space leads to another entry.
        value = text_hash(*package);
    }
    return cache_root / (std::string(kCacheEntryPrefix) + std::to_string(value));
}

// Staging lies beside the entry because a rename cannot cross file systems. The process id keeps
// two processes apart and the counter two saves in one process: process 42 first gets
// staging-node_modules_7-42-0 for node_modules_7, then a name ending in 42-1.
fs::path staging_path(const fs::path& entry) {
    static std::atomic<unsigned> counter{0};
    return entry.parent_path() / ("staging-" + entry.filename().string() + "-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(counter++));
}

// Renames without replacing anything already at `to`; EEXIST when another
// save got there first.
int rename_no_replace(const fs::path& from, const fs::path& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

}  // namespace

// For dependencies {"vue":"^3.4"} and devDependencies {"vite":"^5.0"} the text is
// vue:"^3.4"dev-vite:"^5.0". Other fields, such as scripts, are left out, so editing them keeps
// the entry.
std::string fingerprint_input(const nlohmann::json& package) {
    std::string out;
    if (!package.is_object()) return out;
    append_members(out, package, "dependencies", "");
    append_members(out, package, "devDependencies", "dev-");
    return out;
}

// For "ab" the bytes 61 62 FF are hashed. The result names folders on disk, so changing the
// rounds, the key or the extra byte would leave existing entries unfound.
std::uint64_t text_hash(std::string_view text) {
    std::string message(text);
    message.push_back('\xFF');
    return siphash64(1, 3, 0, 0, message.data(), message.size());
}

Result<std::uint64_t> dependency_fingerprint(std::string_view package_json_text) {
    // nlohmann::json skips a leading byte-order mark by itself, so without this test such a text
    // would be accepted.
    if (package_json_text.starts_with(kByteOrderMark))
        return fail("解析package.json失败: expected value at line 1 column 1");
    nlohmann::json package;
    try {
        package = nlohmann::json::parse(package_json_text);
    } catch (const nlohmann::json::parse_error& e) {
        return fail(std::string("解析package.json失败: ") + e.what());
    }
    const std::string input = fingerprint_input(package);
    const std::uint64_t fingerprint = text_hash(input);
    log_line("依赖指纹: " + input + " -> 哈希: " + std::to_string(fingerprint));
    return fingerprint;
}

bool restore_node_modules_cache(const fs::path& cache_root, const fs::path& project) {
    const std::optional<fs::path> entry = entry_path(cache_root, project);
    // An entry without its lock file counts as no entry, and the caller installs as usual.
    if (!entry || !path_exists(*entry) || !path_exists(*entry / "package-lock.json")) return false;
    log_line("找到npm模块缓存: " + path_text(*entry));
    Status copied = copy_dir_recursive(*entry, project / "node_modules");
    if (!copied) {
        log_line("复制缓存失败: " + copied.error() + ", 将使用正常安装");
        return false;
    }
    std::error_code ignored;
    fs::copy_file(*entry / "package-lock.json", project / "package-lock.json", fs::copy_options::overwrite_existing,
                  ignored);
    log_line("npm模块缓存复制成功");
    return true;
}

void save_node_modules_cache(const fs::path& cache_root, const fs::path& project) {
    const std::optional<fs::path> entry = entry_path(cache_root, project);
    if (!entry) return;
    std::error_code ec;
    fs::create_directories(cache_root, ec);
    if (ec) {
        log_line("创建缓存目录失败: " + os_error_text(ec));
        return;
    }
    // symlink_status also sees a dangling link under this name. The test only spares a needless
    // copy; the rename below is what settles a race between two saves.
    if (fs::exists(fs::symlink_status(*entry, ec))) {
        log_line("npm模块缓存已存在，跳过保存");
        return;
    }
    const fs::path node_modules = project / "node_modules";
    if (!path_exists(node_modules)) return;
    log_line("保存npm模块缓存到: " + path_text(*entry));

    const fs::path staging = staging_path(*entry);
    const auto discard_staging = [&] { remove_folder_tree(staging); };
    Status copied = copy_dir_recursive(node_modules, staging);
    if (!copied) {
        log_line("保存npm缓存失败: " + copied.error());
        discard_staging();
        return;
    }
    // The lock file has to go in before the rename: once the entry has its final name, another
    // build may restore it and will look for this file.
    if (path_exists(project / "package-lock.json"))
        fs::copy_file(project / "package-lock.json", staging / "package-lock.json",
                      fs::copy_options::overwrite_existing, ec);
    // The error is held in e because discarding the staging folder can overwrite errno. EEXIST
    // means another save finished first, and its entry is kept.
    if (const int e = rename_no_replace(staging, *entry); e != 0) {
        discard_staging();
        log_line(e == EEXIST ? std::string("npm模块缓存已存在，跳过保存") : "保存npm缓存失败: " + os_error_text(e));
        return;
    }
    log_line("npm模块缓存保存成功");
}

}  // namespace orvane::commands::builder
