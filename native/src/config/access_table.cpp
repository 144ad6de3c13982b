/*
 * Resolves a fixed list of grants for the window "main" into lookup tables, then answers from them
 * whether a plug-in call may run and which scope entries apply to it. Building expands each grant
 * through the catalog, sets into their members, down to permissions that name commands. At call
 * time check comes first, and the commands it keeps are what scopes_of_call needs to find their
 * scopes. Both halves must form command and plug-in keys the same way.
 */
#include "config/access_table.h"

#include "config/shell_scope_entries.h"
#include "ipc/messages.h"
#include "paths/wildcard.h"

namespace orvane::acl {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kCoreManifestPrefix = "core:";
constexpr uint64_t kShellScopeKey = 1;

// One grant of the main window's capability, in the catalog's terms, with the command scope it carries.
struct Grant {
    std::string_view item;
    std::vector<ScopeValue> scope;
};

std::vector<Grant> main_window_grants(std::vector<ScopeValue> shell_scope) {
    std::vector<Grant> grants;
    for (std::string_view item :
         {"core:default", "core:window:default", "core:window:allow-close", "core:window:allow-maximize",
          "core:window:allow-minimize", "core:window:allow-start-dragging", "core:window:allow-toggle-maximize",
          "fs:allow-app-read-recursive", "fs:allow-resource-read-recursive", "fs:allow-exists", "fs:allow-read-dir",
          "fs:allow-read-text-file"})
        grants.push_back({item, {}});
    // The one grant that carries a command scope; the others leave it empty and get no scope key.
    grants.push_back({"shell:allow-execute", std::move(shell_scope)});
    return grants;
}

// Drops the "core:" prefix, so "core:window" becomes "window", while "fs" and a bare "core" stay
// as they are. Command keys and global scopes both use this short form.
std::string_view plugin_of_manifest(std::string_view key) {
    return key.starts_with(kCoreManifestPrefix) ? key.substr(kCoreManifestPrefix.size()) : key;
}

// Borrows the catalog and the table, and recurses between add_item and add_set. Nothing here stops
// a cycle, so no set in the catalog may reach itself.
struct Resolver {
    const PermissionCatalog& catalog;
    ResolvedAccessTable& table;

    // The context keeps its default, Local, and no web-view pattern is added: such an entry fits
    // only local pages in the window "main".
    ResolvedCommand entry(std::optional<uint64_t> scope_key) const {
        ResolvedCommand c;
        c.windows.emplace_back("main");
        c.scope_key = scope_key;
        return c;
    }

    void add_permission(std::string_view manifest_key, const Permission& p, std::optional<uint64_t> scope_key) {
        // A command "close" of the manifest "core:window" is filed as "plugin:window|close", the
        // full name that check looks up.
        const std::string prefix = std::string(kPluginPrefix) + std::string(plugin_of_manifest(manifest_key)) + "|";
        for (const std::string& c : p.allowed_commands) table.allowed_commands[prefix + c].push_back(entry(scope_key));
        for (const std::string& c : p.denied_commands) table.denied_commands[prefix + c].push_back(entry(scope_key));
        if (p.allowed_scope || p.denied_scope) {
            // A permission's own scope goes to the whole plug-in, not to the grant's scope key,
            // and adds to what earlier permissions put there.
            ResolvedScope& global = table.global_scopes[std::string(plugin_of_manifest(manifest_key))];
            if (p.allowed_scope)
                global.allow.insert(global.allow.end(), p.allowed_scope->begin(), p.allowed_scope->end());
            if (p.denied_scope) global.deny.insert(global.deny.end(), p.denied_scope->begin(), p.denied_scope->end());
        }
    }

    void add_set(std::string_view manifest_key, const PermissionSet& set, std::optional<uint64_t> scope_key) {
        for (const std::string& member : set.permissions) {
            // A member without a colon belongs to the set's own manifest: "allow-close" in
            // "core:window" becomes "core:window:allow-close". A member with a colon is already
            // qualified. The scope key travels down, so every command reached shares the grant's
            // scope.
            if (member.find(':') == std::string::npos) add_item(std::string(manifest_key) + ":" + member, scope_key);
            else add_item(member, scope_key);
        }
    }

    void add_item(std::string_view qualified, std::optional<uint64_t> scope_key) {
        const CatalogItem item = find_qualified(catalog, qualified);
        const std::string_view key = split_qualified_name(qualified)->manifest;
        if (item.permission) add_permission(key, *item.permission, scope_key);
        if (item.set) add_set(key, *item.set, scope_key);
    }
};

}  // namespace

bool LabelPattern::matches(std::string_view label) const { return paths::wildcard_match(text_, label); }

ResolvedAccessTable build_main_window_access_table(const PermissionCatalog& catalog,
                                                   const std::filesystem::path& debug_script) {
    ResolvedAccessTable table;
    Resolver resolver{catalog, table};
    uint64_t next_scope_key = kShellScopeKey;
    for (Grant& grant : main_window_grants(main_window_shell_scope(debug_script))) {
        std::optional<uint64_t> scope_key;
        if (!grant.scope.empty()) {
            // Keys count up from 1 and are spent only on grants with a scope. The key must exist
            // before add_item runs, which copies it into each command entry.
            scope_key = next_scope_key++;
            table.command_scopes[*scope_key].allow = std::move(grant.scope);
        }
        resolver.add_item(grant.item, scope_key);
    }
    return table;
}

AccessDecision AccessControl::check(std::string_view full_name, const Caller& caller) const {
    AccessDecision decision;
    // A denial wins over any grant and holds for every caller, since the denied entry's window and
    // origin are not consulted.
    if (table.denied_commands.contains(full_name)) {
        decision.refusal = ipc::not_allowed_message(full_name);
        return decision;
    }
    if (const auto it = table.allowed_commands.find(full_name); it != table.allowed_commands.end()) {
        for (const ResolvedCommand& c : it->second) {
            // A local entry fits only local pages; a remote entry needs a remote page whose
            // address matches its pattern.
            const bool origin_fits =
                c.context.kind == ExecutionContext::Kind::Local
                    ? caller.origin.local
                    : !caller.origin.local && paths::wildcard_match(c.context.url_pattern, caller.origin.url);
            const auto label_fits = [](const std::vector<LabelPattern>& patterns, std::string_view label) {
                for (const LabelPattern& p : patterns)
                    if (p.matches(label)) return true;
                return false;
            };
            // One matching label is enough, of the web view or of the window. The kept pointers
            // lead into the table, so they are valid only while it lives unchanged.
            if (origin_fits && (label_fits(c.webviews, caller.webview) || label_fits(c.windows, caller.window)))
                decision.kept.push_back(&c);
        }
    }
    if (decision.kept.empty()) decision.refusal = ipc::not_allowed_message(full_name);
    return decision;
}

// Gathers entries without judging them: first the command scopes of the kept entries, then the
// plug-in's global scope. `plugin` is the short name, such as "window", and the results point into
// the table.
CallScopes AccessControl::scopes_of_call(std::string_view plugin,
                                         const std::vector<const ResolvedCommand*>& kept) const {
    CallScopes scopes;
    const auto take = [&](const ResolvedScope& s) {
        for (const ScopeValue& v : s.allow) scopes.allow.push_back(&v);
        for (const ScopeValue& v : s.deny) scopes.deny.push_back(&v);
    };
    for (const ResolvedCommand* c : kept)
        if (c->scope_key)
            if (const auto it = table.command_scopes.find(*c->scope_key); it != table.command_scopes.end())
                take(it->second);
    if (const auto it = table.global_scopes.find(plugin); it != table.global_scopes.end()) take(it->second);
    return scopes;
}

AccessControl build_access_control(const std::filesystem::path& debug_script) {
    AccessControl access{build_permission_catalog(), {}};
    // Resolving looks every grant up in the catalog, so the catalog has to be complete first.
    access.table = build_main_window_access_table(access.catalog, debug_script);
    return access;
}

}  // namespace orvane::acl
