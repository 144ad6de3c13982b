/*
 * Builds a catalog of named permissions, the commands they allow or deny and the paths they cover,
 * and looks entries up in it. Small helpers make single permissions, command_group turns a command
 * list into paired entries plus a default set, and build_permission_catalog collects the results
 * under keys such as "core:window". Lookups go the other way: find_qualified splits a name at its
 * last colon, finds the manifest, then the entry inside it. The find functions return pointers
 * into the caller's catalog, which must outlive them. Nothing checks that a name listed in a set
 * exists, so spellings must agree by hand.
 */
#include "config/permission_catalog.h"

#include <array>
#include <initializer_list>
#include <span>

namespace orvane::acl {
namespace {

using Names = std::initializer_list<std::string_view>;

// Identifiers use hyphens where commands use underscores: "read_dir" becomes "read-dir". The
// change is made on a copy, so the command itself keeps its spelling.
std::string hyphenated(std::string_view command) {
    std::string s(command);
    for (char& c : s)
        if (c == '_') c = '-';
    return s;
}

// Names only views its text; the copies made here let a permission outlive the list it was built
// from.
std::vector<std::string> to_strings(Names names) { return {names.begin(), names.end()}; }

// A second permission with the same identifier is dropped without notice, because emplace leaves
// the existing entry as it is. To change a permission already added, assign to its fields, as
// fs_manifest does.
void add(PermissionManifest& m, Permission p) {
    // Copied before p is moved from, so that the map key and the stored identifier are the same
    // text.
    const std::string key = p.identifier;
    m.permissions.emplace(key, std::move(p));
}

// Leaves the other fields at their defaults: no commands, and allowed_scope unset, which is not
// the same as an empty list.
Permission named(std::string identifier) {
    Permission p;
    p.identifier = std::move(identifier);
    return p;
}

Permission allowing(std::string identifier, Names commands) {
    Permission p = named(std::move(identifier));
    p.allowed_commands = to_strings(commands);
    return p;
}

Permission denying(std::string identifier, std::string_view command) {
    Permission p = named(std::move(identifier));
    p.denied_commands = {std::string(command)};
    return p;
}

// Carries scope entries but no commands; the sets built in fs_manifest pair such a permission with
// one that has the commands.
Permission scoped(std::string identifier, std::vector<ScopeValue> entries) {
    Permission p = named(std::move(identifier));
    p.allowed_scope = std::move(entries);
    return p;
}

// One "allow-" and one "deny-" permission per command.
void add_command_permissions(PermissionManifest& m, Names commands) {
    for (std::string_view c : commands) {
        // Only the identifier is hyphenated: for "set_icon" this adds "allow-set-icon", whose
        // allowed_commands holds "set_icon" with its underscore, and the next line adds
        // "deny-set-icon" likewise.
        add(m, allowing("allow-" + hyphenated(c), {c}));
        add(m, denying("deny-" + hyphenated(c), c));
    }
}

// The members are stored as given, either local identifiers such as "allow-close" or qualified
// names such as "core:path:default".
PermissionSet default_set(Names members) { return PermissionSet{"default", "", to_strings(members)}; }

// The two lists are spelled differently: commands with underscores, default members as finished
// identifiers with "allow-" and hyphens. A new command gets its two permissions from the first
// list alone, but joins the default set only if it is also written into the second.
PermissionManifest command_group(Names commands, Names default_members) {
    PermissionManifest m;
    add_command_permissions(m, commands);
    m.default_set = default_set(default_members);
    return m;
}

PermissionManifest app_manifest() {
    // Names holds views, so the joined text needs an object that lives until command_group has
    // copied it. For "toolkit_version" it is "allow-toolkit-version", built from the constant so
    // that the default member follows if the command is renamed.
    static const std::string allow_host_version = "allow-" + hyphenated(kHostVersionCommand);
    return command_group(
        {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers", "identifier", "name",
         "remove_data_store", "set_app_theme", "set_dock_visibility", kHostVersionCommand, "version"},
        {"allow-version", "allow-name", allow_host_version, "allow-identifier"});
}

// The default set covers the whole group here, as it does for image, menu, path, resources and
// tray; a command added to one of these needs its "allow-" name in the second list to keep that
// true.
PermissionManifest event_manifest() {
    return command_group({"emit", "emit_to", "listen", "unlisten"},
                         {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"});
}

PermissionManifest image_manifest() {
    return command_group({"from_bytes", "from_path", "new", "rgba", "size"},
                         {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"});
}

PermissionManifest menu_manifest() {
    return command_group({"append",
                          "create_default",
                          "get",
                          "insert",
                          "is_checked",
                          "is_enabled",
                          "items",
                          "new",
                          "popup",
                          "prepend",
                          "remove",
                          "remove_at",
                          "set_accelerator",
                          "set_as_app_menu",
                          "set_as_help_menu_for_nsapp",
                          "set_as_window_menu",
                          "set_as_windows_menu_for_nsapp",
                          "set_checked",
                          "set_enabled",
                          "set_icon",
                          "set_text",
                          "text"},
                         {"allow-new",
                          "allow-append",
                          "allow-prepend",
                          "allow-insert",
                          "allow-remove",
                          "allow-remove-at",
                          "allow-items",
                          "allow-get",
                          "allow-popup",
                          "allow-create-default",
                          "allow-set-as-app-menu",
                          "allow-set-as-window-menu",
                          "allow-text",
                          "allow-set-text",
                          "allow-is-enabled",
                          "allow-set-enabled",
                          "allow-set-accelerator",
                          "allow-set-as-windows-menu-for-nsapp",
                          "allow-set-as-help-menu-for-nsapp",
                          "allow-is-checked",
                          "allow-set-checked",
                          "allow-set-icon"});
}

PermissionManifest path_manifest() {
    return command_group(
        {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
        {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname", "allow-extname",
         "allow-basename", "allow-is-absolute"});
}

PermissionManifest resources_manifest() { return command_group({"close"}, {"allow-close"}); }

PermissionManifest tray_manifest() {
    return command_group(
        {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
         "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
        {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu", "allow-set-tooltip",
         "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path", "allow-set-icon-as-template",
         "allow-set-show-menu-on-left-click"});
}

// Only four of the seventeen commands are in the default set. The others, such as "create_webview"
// and "webview_close", have their permissions but must be named separately.
PermissionManifest webview_manifest() {
    return command_group(
        {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
         "internal_toggle_devtools", "print", "reparent", "set_webview_background_color", "set_webview_focus",
         "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
         "webview_position", "webview_show", "webview_size"},
        {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools"});
}

// The default set is a selection: "allow-title" and "allow-inner-size" are in it, while "close",
// "set_size" and "start_dragging" have permissions that a default grant does not include.
PermissionManifest window_manifest() {
    return command_group({"available_monitors",
                          "center",
                          "close",
                          "create",
                          "current_monitor",
                          "cursor_position",
                          "destroy",
                          "get_all_windows",
                          "hide",
                          "inner_position",
                          "inner_size",
                          "internal_toggle_maximize",
                          "is_always_on_top",
                          "is_closable",
                          "is_decorated",
                          "is_enabled",
                          "is_focused",
                          "is_fullscreen",
                          "is_maximizable",
                          "is_maximized",
                          "is_minimizable",
                          "is_minimized",
                          "is_resizable",
                          "is_visible",
                          "maximize",
                          "minimize",
                          "monitor_from_point",
                          "outer_position",
                          "outer_size",
                          "primary_monitor",
                          "request_user_attention",
                          "scale_factor",
                          "set_always_on_bottom",
                          "set_always_on_top",
                          "set_background_color",
                          "set_badge_count",
                          "set_badge_label",
                          "set_closable",
                          "set_content_protected",
                          "set_cursor_grab",
                          "set_cursor_icon",
                          "set_cursor_position",
                          "set_cursor_visible",
                          "set_decorations",
                          "set_effects",
                          "set_enabled",
                          "set_focus",
                          "set_fullscreen",
                          "set_icon",
                          "set_ignore_cursor_events",
                          "set_max_size",
                          "set_maximizable",
                          "set_min_size",
                          "set_minimizable",
                          "set_overlay_icon",
                          "set_position",
                          "set_progress_bar",
                          "set_resizable",
                          "set_shadow",
                          "set_size",
                          "set_size_constraints",
                          "set_skip_taskbar",
                          "set_theme",
                          "set_title",
                          "set_title_bar_style",
                          "set_visible_on_all_workspaces",
                          "show",
                          "start_dragging",
                          "start_resize_dragging",
                          "theme",
                          "title",
                          "toggle_maximize",
                          "unmaximize",
                          "unminimize"},
                         {"allow-get-all-windows",    "allow-scale-factor",
                          "allow-inner-position",     "allow-outer-position",
                          "allow-inner-size",         "allow-outer-size",
                          "allow-is-fullscreen",      "allow-is-minimized",
                          "allow-is-maximized",       "allow-is-focused",
                          "allow-is-decorated",       "allow-is-resizable",
                          "allow-is-maximizable",     "allow-is-minimizable",
                          "allow-is-closable",        "allow-is-visible",
                          "allow-is-enabled",         "allow-title",
                          "allow-current-monitor",    "allow-primary-monitor",
                          "allow-monitor-from-point", "allow-available-monitors",
                          "allow-cursor-position",    "allow-theme",
                          "allow-is-always-on-top",   "allow-internal-toggle-maximize"});
}

// This manifest has no permissions of its own; its default set points at the default sets of the
// nine command groups. Each member is a qualified name that find_qualified can resolve:
// "core:path:default" splits into the manifest "core:path" and the local name "default". A new
// core group must be added here as well as to the catalog to be part of "core:default".
PermissionManifest core_manifest() {
    PermissionManifest m;
    m.default_set = default_set({"core:path:default", "core:event:default", "core:window:default",
                                 "core:webview:default", "core:app:default", "core:image:default",
                                 "core:resources:default", "core:menu:default", "core:tray:default"});
    return m;
}

// Drops the leading "$" and lowers the rest: "$APPDATA" becomes "appdata". The variable must not
// be empty, since substr(1) would throw.
std::string lower_key(std::string_view variable) {
    std::string s(variable.substr(1));
    // Plain arithmetic that holds for the letters A to Z only; a digit or underscore in a variable
    // name would turn into some other character.
    for (char& c : s) c = char(c - 'A' + 'a');
    return s;
}

// Each base-directory variable is its own key; "app" stands for the five application folders.
struct DirectoryKey {
    // The middle part of the generated identifiers, as "home" in "scope-home-recursive".
    std::string key;
    // The views point at string literals, so they stay valid after directory_keys returns.
    std::vector<std::string_view> variables;
};

// Returns 25 keys: "app" with its five variables, then 24 with one variable each. The five
// application folders appear both ways, so "$APPDATA" is covered by "app" and also has the key
// "appdata".
std::vector<DirectoryKey> directory_keys() {
    std::vector<DirectoryKey> keys{{"app", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}}};
    for (std::string_view v :
         {"$APPCACHE", "$APPCONFIG", "$APPDATA",  "$APPLOCALDATA", "$APPLOG",  "$AUDIO", "$CACHE",    "$CONFIG",
          "$DATA",     "$DESKTOP",   "$DOCUMENT", "$DOWNLOAD",     "$EXE",     "$FONT",  "$HOME",     "$LOCALDATA",
          "$LOG",      "$PICTURE",   "$PUBLIC",   "$RESOURCE",     "$RUNTIME", "$TEMP",  "$TEMPLATE", "$VIDEO"})
        keys.push_back({lower_key(v), {v}});
    return keys;
}

std::vector<ScopeValue> path_entries(const std::vector<std::string_view>& variables, std::string_view suffix) {
    std::vector<ScopeValue> entries;
    for (std::string_view v : variables) {
        // The nested braces make a JSON object with the single key "path", not an array of two
        // strings.
        entries.push_back(ScopeValue{{"path", std::string(v)}});
        if (!suffix.empty()) entries.push_back(ScopeValue{{"path", std::string(v) + std::string(suffix)}});
    }
    return entries;
}

// One row for each scope permission that a directory key gets. For "home" the rows give
// "scope-home", "scope-home-index" and "scope-home-recursive".
struct ScopeKind {
    std::string_view suffix;   // of the permission identifier
    std::string_view pattern;  // appended to each variable after its bare entry; empty: bare entry only
};
constexpr std::array<ScopeKind, 3> kScopeKinds{{{"", "/*"}, {"-index", ""}, {"-recursive", "/**"}}};

// One row for each permission set that a directory key gets, pairing a command permission with a
// scope permission of the same key.
struct SetKind {
    // Goes after "allow-" and the key to form the set's identifier.
    std::string_view suffix;
    // Must be the identifier of a command permission that fs_manifest adds, such as "read-all".
    std::string_view command_group;
    // Must equal one of the suffixes in kScopeKinds, or the set would name a scope permission that
    // does not exist.
    std::string_view scope_suffix;
};
constexpr std::array<SetKind, 6> kSetKinds{{{"-meta", "read-meta", "-index"},
                                            {"-meta-recursive", "read-meta", "-recursive"},
                                            {"-read", "read-all", ""},
                                            {"-read-recursive", "read-all", "-recursive"},
                                            {"-write", "write-all", ""},
                                            {"-write-recursive", "write-all", "-recursive"}}};

// Fills the manifest by hand instead of through command_group, because besides the command pairs
// it needs grouped command permissions, scopes and sets. The order matters in one place: the
// command pairs must be there before two of them are changed.
PermissionManifest fs_manifest() {
    PermissionManifest m;
    // The last member is itself a permission set, while the first two are permissions, so whoever
    // expands this list has to look in both maps.
    m.default_set = default_set({"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"});

    add_command_permissions(m, {"copy_file",
                                "create",
                                "exists",
                                "fstat",
                                "ftruncate",
                                "lstat",
                                "mkdir",
                                "open",
                                "read",
                                "read_dir",
                                "read_file",
                                "read_text_file",
                                "read_text_file_lines",
                                "read_text_file_lines_next",
                                "remove",
                                "rename",
                                "seek",
                                "size",
                                "stat",
                                "truncate",
                                "unwatch",
                                "watch",
                                "write",
                                "write_file",
                                "write_text_file"});
    // Replaces the single command that add_command_permissions stored. Done before that call,
    // operator[] would create an entry with an empty identifier, and the later emplace would not
    // overwrite it. The matching "deny-" permission still names only "read_text_file_lines".
    m.permissions["allow-read-text-file-lines"].allowed_commands = {"read_text_file_lines",
                                                                    "read_text_file_lines_next"};
    // Widened in the same way, to three commands; "deny-write-file" still denies "write_file"
    // alone.
    m.permissions["allow-write-file"].allowed_commands = {"write_file", "open", "write"};

    // These groups list commands only and leave the scope unset; the paths come from the scope
    // permissions below. A new file command has to be added by hand to each group it belongs in.
    add(m, allowing("read-all",
                    {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
                     "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch", "unwatch"}));
    add(m, allowing("read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}));
    // The same commands as "read-all" without "read_dir", "watch" and "unwatch".
    add(m, allowing("read-files", {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
                                   "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}));
    // The commands of "read-dirs" plus "size", which no other group lists.
    add(m, allowing("read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}));
    add(m, allowing("write-all", {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
                                  "write_file", "write_text_file"}));
    // The same commands as "write-all" without "mkdir", so it cannot create folders by itself.
    add(m, allowing("write-files", {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
                                    "write_file", "write_text_file"}));
    add(m, allowing("create-app-specific-dirs", {"mkdir"}));
    add(m,
        allowing("read-app-specific-dirs-recursive", {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
                                                      "read_text_file_lines_next", "exists"}));
    // Entries with an identifier but neither commands nor scope entries. They make the names
    // resolvable: "deny-default" below lists two of them as its members.
    for (std::string_view empty : {"scope", "deny-webview-data-linux", "deny-webview-data-windows"})
        add(m, named(std::string(empty)));

    // Each key adds three scope permissions and six sets, so the 25 keys make 75 permissions and
    // 150 sets.
    for (const DirectoryKey& dir : directory_keys()) {
        const std::string& key = dir.key;
        for (const ScopeKind& kind : kScopeKinds)
            add(m, scoped("scope-" + key + std::string(kind.suffix), path_entries(dir.variables, kind.pattern)));
        for (const SetKind& kind : kSetKinds) {
            // For the key "home" and the "-write-recursive" row, the set
            // "allow-home-write-recursive" holds "write-all" and "scope-home-recursive"; for "app"
            // and "-meta", "allow-app-meta" holds "read-meta" and "scope-app-index".
            const std::string id = "allow-" + key + std::string(kind.suffix);
            m.permission_sets.emplace(
                id, PermissionSet{
                        id, "", {std::string(kind.command_group), "scope-" + key + std::string(kind.scope_suffix)}});
        }
    }
    // Stored among the sets, not the permissions, so find_permission returns null for this name
    // and find_permission_set finds it.
    m.permission_sets.emplace(
        "deny-default", PermissionSet{"deny-default", "", {"deny-webview-data-linux", "deny-webview-data-windows"}});
    return m;
}

// By default only "open" is allowed; "execute", "spawn", "kill" and "stdin_write" have permissions
// that must be granted by name.
PermissionManifest shell_manifest() {
    return command_group({"execute", "kill", "open", "spawn", "stdin_write"}, {"allow-open"});
}

}  // namespace

// Builds a new catalog on each call, so pointers found in one result do not belong to another. The
// keys are the manifest part of qualified names and must match the prefixes that core_manifest
// lists. "fs" and "shell" stand outside "core", so "core:default" does not include them.
PermissionCatalog build_permission_catalog() {
    return PermissionCatalog{
        {"core", core_manifest()},
        {"core:app", app_manifest()},
        {"core:event", event_manifest()},
        {"core:image", image_manifest()},
        {"core:menu", menu_manifest()},
        {"core:path", path_manifest()},
        {"core:resources", resources_manifest()},
        {"core:tray", tray_manifest()},
        {"core:webview", webview_manifest()},
        {"core:window", window_manifest()},
        {"fs", fs_manifest()},
        {"shell", shell_manifest()},
    };
}

namespace {

// The maps compare with std::less<>, so a string_view is looked up without first building a
// string. Returns null when the key is absent; otherwise the pointer stays valid until that entry
// is erased or the map is destroyed.
template <class Map>
const typename Map::mapped_type* find_in(const Map& map, std::string_view key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

const PermissionManifest* find_manifest(const PermissionCatalog& catalog, std::string_view key) {
    return find_in(catalog, key);
}

const Permission* find_permission(const PermissionManifest& manifest, std::string_view identifier) {
    return find_in(manifest.permissions, identifier);
}

// A manifest's default set is kept in default_set, not in this map, so asking for "default" here
// gives null; find_qualified handles that name.
const PermissionSet* find_permission_set(const PermissionManifest& manifest, std::string_view identifier) {
    return find_in(manifest.permission_sets, identifier);
}

// The parts are views into the text passed in, which must outlive the result.
// "core:window:allow-close" gives "core:window" and "allow-close"; a name without a colon gives
// nullopt. Either part may be empty: "fs:" gives "fs" and an empty local name.
std::optional<QualifiedName> split_qualified_name(std::string_view name) {
    const size_t colon = name.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return QualifiedName{name.substr(0, colon), name.substr(colon + 1)};
}

// A missing colon, an unknown manifest and an unknown local name all end the same way, with both
// pointers null, so a caller cannot tell them apart.
CatalogItem find_qualified(const PermissionCatalog& catalog, std::string_view qualified_name) {
    const auto name = split_qualified_name(qualified_name);
    if (!name) return {};
    const PermissionManifest* manifest = find_manifest(catalog, name->manifest);
    if (!manifest) return {};
    // Checked first because the default set is in neither map. "core:default" takes this path with
    // the manifest "core", and "core:window:default" with "core:window".
    if (name->local == "default" && manifest->default_set) return {nullptr, &*manifest->default_set};
    // Both maps are searched, and usually one pointer is set: "fs:read-all" fills permission,
    // "fs:allow-home-read" fills set.
    return {find_permission(*manifest, name->local), find_permission_set(*manifest, name->local)};
}

}  // namespace orvane::acl
