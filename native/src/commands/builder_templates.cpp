/*
 * Finds the component library below a working folder, maps each component folder to a type name,
 * and serves the templates or a sorted component list from that map. Both requests rescan the disk
 * each time, so nothing is cached and new folders show up at once. The scan tries the fixed
 * categories first and walks the whole tree only when they yield nothing. A component is a folder
 * that holds an index.vue.
 */
#include "commands/builder_templates.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "commands/builder_files.h"
#include "commands/console.h"
#include "common/os_error.h"
#include "common/utf8.h"
#include "text/debug_format.h"

namespace orvane::commands::builder {
namespace fs = std::filesystem;
namespace {

// Tried in this order, and the first that exists wins.
const std::vector<std::string> kRootCandidates = {"src/components/library",    "./src/components/library",
                                                  "../src/components/library", "../../src/components/library",
                                                  "components/library",        "./components/library"};
// The order decides between equal folder names, since a later category overwrites an earlier one
// in the map.
constexpr const char* kCategories[] = {"basic", "business", "custom", "service"};
constexpr std::string_view kTypePrefix = "ov-";

// Returns the candidate as written, still relative, so callers must join it to the working folder
// before touching the disk.
std::optional<std::string> find_root(const fs::path& working_dir) {
    for (const std::string& candidate : kRootCandidates)
        if (path_exists(working_dir / candidate)) return candidate;
    return std::nullopt;
}

// Looks at the entry itself, so a link named index.vue counts even when its target is gone.
bool holds_index(const fs::path& folder) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(folder / "index.vue", ec));
}

using FolderId = std::pair<dev_t, ino_t>;

// The fallback walk; `seen` keeps a link back up the tree from looping.
Status scan_component_dirs(const fs::path& folder, const fs::path& root, ComponentMap& map, std::set<FolderId>& seen) {
    // stat follows links, so a folder and a link to it give the same device and inode pair, and
    // the second visit ends quietly as a success.
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second) return nullptr;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return fail(os_error_text(ec));
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return fail(os_error_text(ec));
        std::error_code kind_error;
        if (!it->is_directory(kind_error)) continue;
        const fs::path& item = it->path();
        // Only folders without an index.vue are descended into; a component's own subfolders are
        // never searched.
        if (!holds_index(item)) {
            if (Status below = scan_component_dirs(item, root, map, seen); !below) return below;
            continue;
        }
        // Only the last folder name forms the type, so equal names in different branches share one
        // key and the one visited last stays.
        const std::string name = item.filename().native();
        if (!is_valid_utf8(name)) continue;
        // With root "src/components/library", the item "src/components/library/forms/input" gives
        // "forms/input".
        const std::string relative = item.lexically_relative(root).generic_string();
        const std::string type = std::string(kTypePrefix) + name;
        map[type] = relative;
        log_line("发现组件: " + type + " -> " + relative);
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop, so the
    // error has to be picked up here.
    if (ec) return fail(os_error_text(ec));
    return nullptr;
}

// Problems here are logged rather than returned, so one unreadable category doesn't hide the
// components of the others.
void scan_category(const fs::path& working_dir, const std::string& root, const std::string& category,
                   ComponentMap& map) {
    const std::string category_path = root + "/" + category;
    if (!path_exists(working_dir / category_path)) {
        log_line("跳过不存在的分类目录: " + category_path);
        return;
    }
    std::error_code ec;
    fs::directory_iterator it(working_dir / category_path, ec);
    if (ec) {
        log_line("读取分类目录失败: " + category_path + " (" + os_error_text(ec) + ")");
        return;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code kind_error;
        if (!it->is_directory(kind_error)) continue;
        const std::string name = it->path().filename().native();
        if (!is_valid_utf8(name)) continue;
        if (!holds_index(it->path())) {
            log_line("跳过无index.vue的目录: " + category_path + "/" + name);
            continue;
        }
        const std::string type = std::string(kTypePrefix) + name;
        const std::string path = category + "/" + name;
        // With both "basic/button" and "custom/button" present, "ov-button" ends up as
        // "custom/button".
        map[type] = path;
        log_line("发现组件: " + type + " -> " + path);
    }
}

void log_working_dir(const fs::path& working_dir) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(working_dir, ec);
    if (!ec) log_line("当前工作目录: " + lossy_utf8(absolute.native()));
}

// The preview stops at a character boundary at or before byte 100.
std::string_view preview_of(std::string_view text) {
    // If a three-byte character fills bytes 99 to 101, the cut at 100 falls on a continuation byte
    // and moves back to 99. A text of 100 bytes or fewer is kept whole, and the size test keeps
    // the loop from reading past its end.
    size_t cut = std::min<size_t>(text.size(), 100);
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// A missing or non-string member reads as empty text, which lets the sort handle metadata of any
// shape.
std::string text_member(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Result<ComponentMap> scan_component_library(const fs::path& working_dir) {
    const std::optional<std::string> root = find_root(working_dir);
    if (!root) {
        log_working_dir(working_dir);
        log_line("尝试的路径: " + text::debug_list(kRootCandidates));
        return fail("组件库目录不存在，尝试的路径: " + text::debug_list(kRootCandidates));
    }
    log_line("找到组件库目录: " + *root);
    ComponentMap map;
    for (const char* category : kCategories) scan_category(working_dir, *root, category, map);
    // A single component in a standard category is enough to skip the fallback, so components
    // elsewhere in the tree are then not listed.
    if (map.empty()) {
        log_line("未在标准分类目录中找到组件，尝试扫描所有子目录...");
        std::set<FolderId> seen;
        // Passed as both start and root, so the recorded paths are relative to the library, as
        // those of the category scan are.
        const fs::path root_path = working_dir / *root;
        if (Status walked = scan_component_dirs(root_path, root_path, map, seen); !walked)
            return fail("扫描目录失败: " + walked.error());
    }
    log_line("组件扫描完成，共发现 " + std::to_string(map.size()) + " 个组件");
    return map;
}

// All or nothing: the first type that is unknown or can't be read fails the whole request, and
// templates already read are dropped.
Result<nlohmann::json> get_component_templates(const std::vector<std::string>& componentTypes,
                                               const fs::path& working_dir) {
    log_line("获取组件模板列表，组件类型: " + text::debug_list(componentTypes));
    log_working_dir(working_dir);
    Result<ComponentMap> scanned = scan_component_library(working_dir);
    if (!scanned) return fail(scanned.error());
    const ComponentMap& map = *scanned;
    log_line("动态扫描到 " + std::to_string(map.size()) + " 个组件");
    for (const auto& [type, path] : map) log_line("组件映射: " + type + " -> " + path);
    // The scan returns only the map, so the root is looked up again to build the file paths.
    const std::optional<std::string> root = find_root(working_dir);
    if (!root) return fail("无法找到组件库目录，尝试的路径: " + text::debug_list(kRootCandidates));

    // Starts as an object so that an empty request answers with {} instead of null.
    nlohmann::json templates = nlohmann::json::object();
    for (const std::string& type : componentTypes) {
        log_line("处理组件类型: " + type);
        const auto mapped = map.find(type);
        if (mapped == map.end()) {
            std::string error = "未找到组件类型映射: " + type + " (可能组件不存在或目录结构不正确)";
            log_line(error);
            return fail(std::move(error));
        }
        // For "ov-button" mapped to "basic/button" this can be
        // "src/components/library/basic/button/index.vue".
        const std::string file = *root + "/" + mapped->second + "/index.vue";
        log_line("尝试读取文件: " + file);
        if (path_exists(working_dir / file)) {
            log_line("文件存在: " + file);
            // A file that exists but can't be read ends the request; the alternative paths are
            // only for a file that isn't there.
            Result<std::string> text = read_utf8_file(working_dir / file);
            if (!text) {
                std::string error = "读取组件模板文件失败: " + type + " -> " + file + " (" + text.error() + ")";
                log_line(error);
                return fail(std::move(error));
            }
            log_line("成功读取组件模板: " + type + " -> " + file + " (长度: " + std::to_string(text->size()) + ")");
            log_line("文件内容开头: " + std::string(preview_of(*text)));
            templates[type] = *text;
            continue;
        }
        log_line("文件不存在: " + file);
        bool served = false;
        // Here a read failure only moves on to the next path, and the request fails once neither
        // has served the type.
        for (const char* lead : {"./", "../"}) {
            const std::string alternative = lead + file;
            if (!path_exists(working_dir / alternative)) continue;
            log_line("在替代路径找到文件: " + alternative);
            Result<std::string> text = read_utf8_file(working_dir / alternative);
            if (!text) {
                log_line("替代路径读取失败: " + alternative + " (" + text.error() + ")");
                continue;
            }
            log_line("成功从替代路径读取: " + alternative + " (长度: " + std::to_string(text->size()) + ")");
            templates[type] = *text;
            served = true;
            break;
        }
        if (!served) {
            std::string error = "找不到组件模板文件: " + type + " (路径: " + file + ")";
            log_line(error);
            return fail(std::move(error));
        }
    }
    nlohmann::json reply{{"success", true}, {"templates", templates}, {"dependencies", nlohmann::json::array()}};
    // Counts the requested types, so a type asked for twice counts twice but fills one member of
    // the reply.
    log_line("组件模板获取完成，返回 " + std::to_string(componentTypes.size()) + " 个模板");
    return reply;
}

Result<nlohmann::json> get_available_components(const fs::path& working_dir) {
    log_line("获取所有可用组件列表...");
    Result<ComponentMap> scanned = scan_component_library(working_dir);
    if (!scanned) return fail(scanned.error());
    std::vector<nlohmann::json> entries;
    for (const auto& [type, path] : *scanned) {
        const std::string name = type.starts_with(kTypePrefix) ? type.substr(kTypePrefix.size()) : type;
        // The category is the first path segment: "basic/button" gives "basic". A path without a
        // slash, which the fallback walk can yield, is its own category.
        nlohmann::json entry{{"type", type},
                             {"path", path},
                             {"category", path.substr(0, path.find('/'))},
                             {"name", name},
                             {"available", true}};
        const fs::path metadata = working_dir / ("src/components/library/" + path + "/metadata.json");
        if (Result<std::string> text = read_utf8_file(metadata)) {
            // With exceptions turned off, malformed JSON gives a discarded value, which is no
            // object, and the entry keeps its derived members.
            const nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
            // Members of the metadata replace derived ones of the same name, so it can change the
            // category and name that the sort below uses.
            if (parsed.is_object()) entry.update(parsed);
        }
        entries.push_back(std::move(entry));
    }
    // Sorts by category, then name; equal pairs keep the map's order, which is by type.
    std::stable_sort(entries.begin(), entries.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return std::pair(text_member(a, "category"), text_member(a, "name")) <
               std::pair(text_member(b, "category"), text_member(b, "name"));
    });
    const size_t total = entries.size();
    nlohmann::json reply{{"success", true}, {"components", entries}, {"total", total}};
    log_line("可用组件列表获取完成，共 " + std::to_string(total) + " 个组件");
    return reply;
}

}  // namespace orvane::commands::builder
