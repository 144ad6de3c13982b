#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/permission_catalog.h"

namespace orvane::acl {

struct ExecutionContext {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Local;
    std::string url_pattern;  // remote only
};

// A wildcard pattern over window or web-view labels ('*' any run, '?' one character).
class LabelPattern {
public:
    explicit LabelPattern(std::string text) : text_(std::move(text)) {}
    bool matches(std::string_view label) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

struct ResolvedCommand {
    ExecutionContext context;
    std::vector<LabelPattern> windows;
    std::vector<LabelPattern> webviews;
    std::optional<uint64_t> scope_key;
};

struct ResolvedScope {
    std::vector<ScopeValue> allow;
    std::vector<ScopeValue> deny;
};

struct ResolvedAccessTable {
    std::map<std::string, std::vector<ResolvedCommand>, std::less<>> allowed_commands;
    std::map<std::string, std::vector<ResolvedCommand>, std::less<>> denied_commands;
    std::map<uint64_t, ResolvedScope> command_scopes;
    std::map<std::string, ResolvedScope, std::less<>> global_scopes;
};

// The grants of the window "main" to pages served from the embedded assets, resolved against the catalog.
// `debug_script` is the one script the Linux debug console entry may run.
ResolvedAccessTable build_main_window_access_table(const PermissionCatalog& catalog,
                                                   const std::filesystem::path& debug_script);

// The page that issued a call: served from the embedded assets, or remote with its address.
struct CallOrigin {
    bool local = true;
    std::string url;
};

struct Caller {
    std::string window;
    std::string webview;
    CallOrigin origin;
};

struct AccessDecision {
    std::vector<const ResolvedCommand*> kept;
    std::string refusal;  // empty when the call may go on
    bool allowed() const { return refusal.empty(); }
};

// The scope entries that count for one call of a plug-in command.
struct CallScopes {
    std::vector<const ScopeValue*> allow;
    std::vector<const ScopeValue*> deny;
};

// The host's access-control authority: the catalog and the table, kept for the life of the process.
struct AccessControl {
    PermissionCatalog catalog;
    ResolvedAccessTable table;

    // For full names beginning "plugin:"; the program's own commands are not looked up here.
    AccessDecision check(std::string_view full_name, const Caller& caller) const;
    CallScopes scopes_of_call(std::string_view plugin, const std::vector<const ResolvedCommand*>& kept) const;
};

AccessControl build_access_control(const std::filesystem::path& debug_script);

}  // namespace orvane::acl
