/*
 * Turns a path from the page into an absolute one with links followed, then matches it against the
 * scope entries of the call. Resolving comes first so that a link or ".." is judged by where it
 * leads. Callers must go on with the returned path, since that is the one that was matched.
 */
#include "host/file_scope.h"

#include <system_error>

#include "common/os_error.h"
#include "paths/wildcard.h"

namespace orvane::host {
namespace {

// A path whose links cannot be followed (a loop, a chain past the system's limits) has no
// resolved form: its text says nothing about where it leads, so it is never matched.
Result<std::filesystem::path> resolved_form(const std::filesystem::path& p) {
    std::error_code ec;
    // The weak form accepts trailing parts that do not exist, so a missing file still gets a
    // resolved path.
    std::filesystem::path r = std::filesystem::weakly_canonical(p, ec);
    if (ec) return fail("cannot resolve path: " + p.string() + ": " + os_error_text(ec));
    return r;
}

}  // namespace

Result<std::filesystem::path> resolve_page_path(std::string_view path, std::optional<paths::BaseDirectory> base) {
    std::filesystem::path p(path);
    if (base) {
        const auto dir = paths::resolve_base_directory(*base);
        if (!dir) return fail("unknown path");
        // An absolute p replaces the folder: with /data, "x" gives /data/x but "/etc/x" stays as
        // it is, and is left to the scope check.
        p = *dir / p;
    }
    std::error_code ec;
    p = std::filesystem::absolute(p, ec);
    if (ec) return fail(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
    return resolved_form(p);
}

bool scope_entry_admits(const acl::ScopeValue& entry, const std::filesystem::path& resolved) {
    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) return false;
    const std::string pattern = entry["path"].get<std::string>();
    std::string base;
    std::string_view tail = pattern;
    if (tail.starts_with('$')) {
        size_t end = 1;
        while (end < tail.size() && tail[end] >= 'A' && tail[end] <= 'Z') ++end;
        const auto dir = paths::base_directory_of_variable(tail.substr(1, end - 1));
        if (!dir) return false;
        const auto folder = paths::resolve_base_directory(*dir);
        if (!folder) return false;
        // Resolved like the path itself, or a folder reached through a link would not be a prefix
        // of it.
        const auto resolved_folder = resolved_form(*folder);
        if (!resolved_folder) return false;
        base = resolved_folder->string();
        tail.remove_prefix(end);
    }
    const std::string text = resolved.string();
    if (!std::string_view(text).starts_with(base)) return false;
    // With base /c/app, the path /c/app/x leaves "/x" for the tail. Without a variable base is
    // empty and the whole path is matched.
    return paths::wildcard_match(tail, std::string_view(text).substr(base.size()), '/');
}

Result<std::filesystem::path> path_in_scope(const acl::CallScopes& scopes, std::string_view path,
                                            std::optional<paths::BaseDirectory> base) {
    auto resolved = resolve_page_path(path, base);
    if (!resolved) return resolved;
    const auto admitted_by = [&](const std::vector<const acl::ScopeValue*>& entries) {
        for (const acl::ScopeValue* e : entries)
            if (scope_entry_admits(*e, *resolved)) return true;
        return false;
    };
    // A denied entry wins over an allowed one, and an empty allow list admits nothing.
    if (admitted_by(scopes.deny) || !admitted_by(scopes.allow)) return fail("forbidden path: " + resolved->string());
    return resolved;
}

}  // namespace orvane::host
