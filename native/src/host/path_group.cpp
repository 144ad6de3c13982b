/*
 * Answers path commands by editing text, so a path need not exist and symbolic links are not
 * followed. Only resolve_directory, which looks up a base folder, and resolve, which may need the
 * working directory, depend on more than their arguments. Handlers return an argument's error
 * before doing any work, and those that build or clean a path finish in normalize_path_text.
 */
#include "host/path_group.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

namespace orvane::host {
namespace {

// The size test keeps the root: "a//" becomes "a", but "//" stops at "/".
std::string_view without_trailing_separators(std::string_view p) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    return p;
}

// "/a/b/" gives "b" and a bare "b" gives itself; the root has no last component and gives an empty
// string.
std::string last_component(std::string_view path) {
    const std::string_view p = without_trailing_separators(path);
    if (p == "/") return "";
    const size_t slash = p.rfind('/');
    return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

Result<nlohmann::json> resolve_directory(const PluginRequest& r) {
    auto number = integer_arg(r, "directory");
    if (!number) return fail(number.error());
    auto sub = optional_text_arg(r, "path");
    if (!sub) return fail(sub.error());
    const auto dir = paths::base_directory_from_number(number.value());
    const auto folder = dir ? paths::resolve_base_directory(*dir) : std::nullopt;
    // An unknown number and a known directory that has no folder here end in the same error.
    if (!folder) return fail("unknown path");
    std::string text = folder->string();
    if (sub.value() && !sub.value()->empty()) text += "/" + *sub.value();
    return nlohmann::json(normalize_path_text(text));
}

// A later absolute part does not restart the path: "a" and "/b" make "a//b", which normalizes to
// "a/b". With no parts, or only empty ones, the answer is ".".
Result<nlohmann::json> join(const PluginRequest& r) {
    auto parts = text_list_arg(r, "paths");
    if (!parts) return fail(parts.error());
    std::string joined;
    for (const std::string& p : parts.value()) {
        if (p.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += p;
    }
    return nlohmann::json(normalize_path_text(joined));
}

Result<nlohmann::json> resolve(const PluginRequest& r) {
    auto parts = text_list_arg(r, "paths");
    if (!parts) return fail(parts.error());
    std::string resolved;
    // Walks from the last part back and stops once the text is absolute: for "/a", "/b", "c" it
    // holds "c", then "/b/c", and "/a" is not looked at.
    for (auto it = parts.value().rbegin(); it != parts.value().rend() && !resolved.starts_with('/'); ++it) {
        if (it->empty()) continue;
        resolved = resolved.empty() ? *it : *it + "/" + resolved;
    }
    if (!resolved.starts_with('/')) {
        std::error_code ec;
        const std::string cwd = std::filesystem::current_path(ec).string();
        resolved = resolved.empty() ? cwd : cwd + "/" + resolved;
    }
    // The view points into the temporary normalized string, so it must be copied within this same
    // expression. Unlike normalize, resolve drops a trailing slash.
    return nlohmann::json(std::string(without_trailing_separators(normalize_path_text(resolved))));
}

Result<nlohmann::json> normalize(const PluginRequest& r) {
    auto path = text_arg(r, "path");
    if (!path) return fail(path.error());
    return nlohmann::json(normalize_path_text(path.value()));
}

Result<nlohmann::json> dirname(const PluginRequest& r) {
    auto path = text_arg(r, "path");
    if (!path) return fail(path.error());
    const std::string_view p = without_trailing_separators(path.value());
    const size_t slash = p.rfind('/');
    if (slash == std::string_view::npos) return nlohmann::json(".");
    // "/a" gives "/", and "/a//b" is cut to "/a/" and then trimmed to "/a". Dot segments are not
    // resolved here: "a/../b" gives "a/..".
    return nlohmann::json(std::string(without_trailing_separators(slash == 0 ? "/" : p.substr(0, slash))));
}

Result<nlohmann::json> basename(const PluginRequest& r) {
    auto path = text_arg(r, "path");
    if (!path) return fail(path.error());
    auto ext = optional_text_arg(r, "ext");
    if (!ext) return fail(ext.error());
    std::string name = last_component(path.value());
    // Any suffix may be given, with or without a dot. The name must be longer than it, so ".txt"
    // with the suffix ".txt" stays whole instead of becoming empty.
    if (const auto& e = ext.value(); e && !e->empty() && name.size() > e->size() && name.ends_with(*e))
        name.resize(name.size() - e->size());
    return nlohmann::json(name);
}

Result<nlohmann::json> extname(const PluginRequest& r) {
    auto path = text_arg(r, "path");
    if (!path) return fail(path.error());
    const std::string name = last_component(path.value());
    const size_t dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".profile" gives an empty string,
    // "a.tar.gz" gives ".gz".
    return nlohmann::json(dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot));
}

Result<nlohmann::json> is_absolute(const PluginRequest& r) {
    auto path = text_arg(r, "path");
    if (!path) return fail(path.error());
    return nlohmann::json(path.value().starts_with('/'));
}

// The count is part of the type and must grow with the table: too small does not compile, too
// large leaves an empty entry at the end.
constexpr std::array<PluginCommand, 8> kCommands{{
    {"basename", RunOn::Worker, basename},
    {"dirname", RunOn::Worker, dirname},
    {"extname", RunOn::Worker, extname},
    {"is_absolute", RunOn::Worker, is_absolute},
    {"join", RunOn::Worker, join},
    {"normalize", RunOn::Worker, normalize},
    {"resolve", RunOn::Worker, resolve},
    {"resolve_directory", RunOn::Worker, resolve_directory},
}};

}  // namespace

// Keeps a stack of segments that ".." pops: "/a/./b/../c/" pushes a and b, drops b, pushes c and
// gives "/a/c/". A trailing slash is kept if a segment remains.
std::string normalize_path_text(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = path.front() == '/';
    const bool trailing = path.back() == '/';
    std::vector<std::string_view> segments;
    size_t start = 0;
    // The last round may start at the very end and see an empty segment, which is skipped; `start`
    // then passes the size and the loop ends.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view seg = path.substr(start, end - start);
        if (seg == "..") {
            // A relative path keeps the ".." it cannot cancel, so "../../a" is unchanged; above
            // the root it is dropped, so "/../a" becomes "/a".
            if (!segments.empty() && segments.back() != "..") segments.pop_back();
            else if (!absolute) segments.push_back(seg);
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i) out += '/';
        out += segments[i];
    }
    // A relative path that cancels out, such as "a/../", becomes "." without its trailing slash.
    if (out.empty()) return absolute ? "/" : ".";
    if (trailing && out != "/") out += '/';
    return out;
}

std::span<const PluginCommand> path_group_commands() { return kCommands; }

}  // namespace orvane::host
