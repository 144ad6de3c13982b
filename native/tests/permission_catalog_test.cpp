/*
 * Pins the contents of the built permission catalog: its manifests, their permissions and sets,
 * the commands and scopes these carry, and the order in which the maps iterate. The tests read one
 * shared catalog through small lookup helpers and compare it with literal tables. Command groups
 * follow a regular allow and deny pattern that is checked by rule, while the fs manifest breaks
 * that pattern and is checked by example, position and count. Adding or renaming a permission
 * therefore shifts several expected numbers at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/permission_catalog.h"

using namespace orvane::acl;

namespace {

// Built on first use and kept until the program ends, so references and pointers into it stay
// valid across tests, and two lookups of one entry can be compared by address.
const PermissionCatalog& catalog() {
    static const PermissionCatalog c = build_permission_catalog();
    return c;
}

// The key must name a manifest of the catalog. The function returns a reference, so it cannot use
// ASSERT_NE, which needs a void return. The result refers into the shared catalog and is not a
// copy.
const PermissionManifest& manifest(std::string_view key) {
    const PermissionManifest* m = find_manifest(catalog(), key);
    EXPECT_NE(m, nullptr) << key;
    return *m;
}

// Keeps the map's own iteration order, which the position checks below depend on; sorting here
// would hide an ordering change.
std::vector<std::string> permission_ids(const PermissionManifest& m) {
    std::vector<std::string> ids;
    for (const auto& [id, p] : m.permissions) ids.push_back(id);
    return ids;
}

// An absent string gives v.size(), so callers test for absence by comparing the result with the
// size.
size_t index_of(const std::vector<std::string>& v, std::string_view s) {
    return size_t(std::find(v.begin(), v.end(), s) - v.begin());
}

using Strings = std::vector<std::string>;

}  // namespace

// A key that is a prefix of another sorts first, which puts core ahead of core:app.
TEST(PermissionCatalog, HoldsTwelveManifestsInKeyOrder) {
    Strings keys;
    for (const auto& [k, m] : catalog()) keys.push_back(k);
    EXPECT_EQ(keys, (Strings{"core", "core:app", "core:event", "core:image", "core:menu", "core:path", "core:resources",
                             "core:tray", "core:webview", "core:window", "fs", "shell"}));
}

TEST(PermissionCatalog, ManifestSizes) {
    struct Case {
        const char* key;
        size_t permissions;
        size_t sets;
        size_t default_members;
    };
    // In the command groups the permission count is twice the number of commands: 22 for core:app
    // is 11 allows and 11 denies. core holds no permissions of its own, only 9 default members,
    // and fs alone has named sets.
    const Case cases[] = {{"core", 0, 0, 9},           {"core:app", 22, 0, 4},   {"core:event", 8, 0, 4},
                          {"core:image", 10, 0, 5},    {"core:menu", 44, 0, 22}, {"core:path", 16, 0, 8},
                          {"core:resources", 2, 0, 1}, {"core:tray", 22, 0, 11}, {"core:webview", 34, 0, 4},
                          {"core:window", 148, 0, 26}, {"fs", 136, 151, 3},      {"shell", 10, 0, 1}};
    for (const Case& c : cases) {
        const PermissionManifest& m = manifest(c.key);
        EXPECT_EQ(m.permissions.size(), c.permissions) << c.key;
        EXPECT_EQ(m.permission_sets.size(), c.sets) << c.key;
        // Fatal, because the lines after it dereference the default set.
        ASSERT_TRUE(m.default_set) << c.key;
        EXPECT_EQ(m.default_set->identifier, "default");
        EXPECT_EQ(m.default_set->description, "");
        EXPECT_EQ(m.default_set->permissions.size(), c.default_members) << c.key;
        EXPECT_FALSE(m.global_scope_schema) << c.key;
        for (const auto& [id, p] : m.permissions) {
            EXPECT_EQ(id, p.identifier);
            // These three are optional, so the expression is true as soon as one of them is set;
            // the catalog is expected to leave them all unset.
            EXPECT_FALSE(p.description || p.denied_scope || p.platforms) << id;
            EXPECT_EQ(p.version, 0u) << id;
        }
    }
}

TEST(PermissionCatalog, CommandGroupsPairAnAllowAndADenyPerCommand) {
    // core is left out because it has no permissions to pair, and fs because its allows and denies
    // do not mirror each other.
    for (std::string_view key : {"core:app", "core:event", "core:image", "core:menu", "core:path", "core:resources",
                                 "core:tray", "core:webview", "core:window", "shell"}) {
        const PermissionManifest& m = manifest(key);
        const Strings ids = permission_ids(m);
        // Ids starting with allow- sort before those starting with deny-, and both halves list the
        // same commands in the same order. The shell manifest has 10 ids, so half is 5 and
        // allow-execute at 0 pairs with deny-execute at 5.
        const size_t half = ids.size() / 2;
        for (size_t i = 0; i < half; ++i) {
            const Permission& allow = m.permissions.at(ids[i]);
            const Permission& deny = m.permissions.at(ids[half + i]);
            ASSERT_TRUE(allow.identifier.starts_with("allow-")) << allow.identifier;
            // Has to hold before element 0 is read below.
            ASSERT_EQ(allow.allowed_commands.size(), 1u) << allow.identifier;
            // Commands use underscores and ids use hyphens: stdin_write becomes stdin-write,
            // giving allow-stdin-write and deny-stdin-write.
            std::string hyphens = allow.allowed_commands[0];
            std::replace(hyphens.begin(), hyphens.end(), '_', '-');
            EXPECT_EQ(allow.identifier, "allow-" + hyphens);
            EXPECT_TRUE(allow.denied_commands.empty());
            EXPECT_EQ(deny.identifier, "deny-" + hyphens);
            EXPECT_EQ(deny.denied_commands, allow.allowed_commands);
            EXPECT_TRUE(deny.allowed_commands.empty());
            EXPECT_FALSE(allow.allowed_scope || deny.allowed_scope);
        }
        // Default sets of the groups name permissions of their own manifest, never sets.
        for (const std::string& member : m.default_set->permissions) {
            EXPECT_NE(find_permission(m, member), nullptr) << key << " " << member;
            EXPECT_TRUE(member.starts_with("allow-"));
        }
        // The default set is kept in its own field, so a lookup among the named sets does not find
        // it; find_qualified is the way to reach it by name.
        EXPECT_EQ(find_permission_set(m, "default"), nullptr);
    }
}

TEST(PermissionCatalog, CoreGathersTheNineDefaultSets) {
    const PermissionManifest& core = manifest("core");
    EXPECT_EQ(core.default_set->permissions,
              (Strings{"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                       "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                       "core:tray:default"}));
    // Unlike the groups' own defaults, these members are names qualified by manifest, and each has
    // to resolve to a set instead of a permission.
    for (const std::string& member : core.default_set->permissions) {
        const CatalogItem item = find_qualified(catalog(), member);
        EXPECT_NE(item.set, nullptr) << member;
    }
    // The manifest key itself contains a colon, so the split falls at the last one: cutting at the
    // first would give core and resources:default.
    const auto parts = split_qualified_name("core:resources:default");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->manifest, "core:resources");
    EXPECT_EQ(parts->local, "default");
}

TEST(PermissionCatalog, AppAndResourcesDefaults) {
    const PermissionManifest& app = manifest("core:app");
    EXPECT_EQ(app.default_set->permissions,
              (Strings{"allow-version", "allow-name", "allow-" + std::string("toolkit-version"), "allow-identifier"}));
    // Counts the allows that the default set does not grant. With 22 permissions there are 11
    // allows, and 11 less the 4 defaults leaves 7.
    size_t outside = 0;
    for (const auto& [id, p] : app.permissions)
        if (id.starts_with("allow-") &&
            index_of(app.default_set->permissions, id) == app.default_set->permissions.size())
            ++outside;
    EXPECT_EQ(outside, 7u);
    EXPECT_EQ(find_permission(app, "allow-app-hide")->allowed_commands, Strings{"app_hide"});
    EXPECT_EQ(find_permission(app, "deny-app-hide")->denied_commands, Strings{"app_hide"});
    EXPECT_EQ(permission_ids(manifest("core:resources")), (Strings{"allow-close", "deny-close"}));
    EXPECT_EQ(manifest("core:resources").default_set->permissions, Strings{"allow-close"});
}

TEST(PermissionCatalog, IterationFollowsByteOrder) {
    struct Case {
        const char* manifest;
        const char* before;
        const char* after;
    };
    // A hyphen sorts before the letters, so allow-set-as-window-menu precedes
    // allow-set-as-windows-menu-for-nsapp, where the hyphen meets an s. An id that is a prefix of
    // another comes first, as allow-remove does before allow-remove-at.
    const Case cases[] = {
        {"core:menu", "allow-set-as-app-menu", "allow-set-as-help-menu-for-nsapp"},
        {"core:menu", "allow-set-as-help-menu-for-nsapp", "allow-set-as-window-menu"},
        {"core:menu", "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"},
        {"core:menu", "allow-remove", "allow-remove-at"},
        {"core:menu", "allow-insert", "allow-is-checked"},
        {"core:menu", "allow-is-checked", "allow-items"},
        {"core:menu", "allow-text", "deny-append"},
        {"core:window", "allow-set-size", "allow-set-size-constraints"},
        {"core:window", "allow-is-maximizable", "allow-is-maximized"},
        {"shell", "allow-stdin-write", "deny-execute"},
    };
    for (const Case& c : cases) {
        const Strings ids = permission_ids(manifest(c.manifest));
        EXPECT_LT(index_of(ids, c.before), index_of(ids, c.after)) << c.before << " < " << c.after;
        // Needed beside the comparison above: a missing after would get the index ids.size() and
        // still look later than before.
        EXPECT_LT(index_of(ids, c.after), ids.size()) << c.after;
    }
    const Strings window = permission_ids(manifest("core:window"));
    // 148 permissions split into 74 allows at 0 to 73 and 74 denies from 74 on, so these two lines
    // sit on either side of the boundary.
    EXPECT_EQ(window[73], "allow-unminimize");
    EXPECT_EQ(window[74], "deny-available-monitors");
}

TEST(PermissionCatalog, WebviewAndWindowDefaultSets) {
    // Flattens a default set into its commands, keeping the order of the members. Members have to
    // be permissions of the same manifest, since each is looked up there and its commands read at
    // once.
    const auto commands_of = [](const PermissionManifest& m) {
        Strings out;
        for (const std::string& member : m.default_set->permissions)
            for (const std::string& c : find_permission(m, member)->allowed_commands) out.push_back(c);
        return out;
    };
    EXPECT_EQ(commands_of(manifest("core:webview")),
              (Strings{"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}));
    // The window defaults cover reading state plus internal_toggle_maximize; the public
    // toggle_maximize, start_dragging and the set_ commands have to be granted separately.
    const Strings window = commands_of(manifest("core:window"));
    EXPECT_EQ(window.size(), 26u);
    EXPECT_LT(index_of(window, "internal_toggle_maximize"), window.size());
    for (const char* absent : {"toggle_maximize", "start_dragging"})
        EXPECT_EQ(index_of(window, absent), window.size()) << absent;
    for (const std::string& c : window) EXPECT_FALSE(c.starts_with("set_")) << c;
    // get_all_webviews belongs to core:webview, so its permission must not turn up under the
    // window manifest as well.
    EXPECT_EQ(find_permission(manifest("core:window"), "allow-get-all-webviews"), nullptr);
    EXPECT_NE(find_permission(manifest("core:window"), "allow-get-all-windows"), nullptr);
}

TEST(FsManifest, PermissionExceptionsAndGroups) {
    const PermissionManifest& fs = manifest("fs");
    struct Case {
        const char* id;
        Strings allowed;
        Strings denied;
    };
    // Shows why fs cannot use the pairing rule: allow-write-file grants write_file, open and
    // write, but its deny blocks write_file alone. The entries scope and deny-webview-data-linux
    // carry no commands in either direction.
    const Case cases[] = {
        {"allow-write-file", {"write_file", "open", "write"}, {}},
        {"deny-write-file", {}, {"write_file"}},
        {"allow-read-text-file-lines", {"read_text_file_lines", "read_text_file_lines_next"}, {}},
        {"deny-read-text-file-lines", {}, {"read_text_file_lines"}},
        {"read-all",
         {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
          "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch", "unwatch"},
         {}},
        {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}, {}},
        {"write-files",
         {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file", "write_text_file"},
         {}},
        {"create-app-specific-dirs", {"mkdir"}, {}},
        {"read-app-specific-dirs-recursive",
         {"read_dir", "read_file", "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "exists"},
         {}},
        {"scope", {}, {}},
        {"deny-webview-data-linux", {}, {}},
    };
    for (const Case& c : cases) {
        const Permission* p = find_permission(fs, c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->allowed_commands, c.allowed) << c.id;
        EXPECT_EQ(p->denied_commands, c.denied) << c.id;
    }
    const Strings write_all = find_permission(fs, "write-all")->allowed_commands;
    // write-all is mkdir followed by the commands of write-files in the same order, so dropping
    // the first element must give exactly that list.
    Strings without_mkdir(write_all.begin() + 1, write_all.end());
    EXPECT_EQ(write_all.front(), "mkdir");
    EXPECT_EQ(without_mkdir, find_permission(fs, "write-files")->allowed_commands);
    EXPECT_EQ(find_permission(fs, "allow-close"), nullptr);
    EXPECT_EQ(fs.default_set->permissions,
              (Strings{"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}));
    // The fs default mixes kinds: deny-default is a set, while the command groups' defaults name
    // permissions only. Code that expands it has to look in both places.
    EXPECT_NE(find_permission_set(fs, "deny-default"), nullptr);
}

TEST(FsManifest, MapOrderOfThePermissionKinds) {
    // One map holds all kinds, interleaved by byte order. The bare scope is at 58, the 75 scope-
    // ids fill 59 to 133, and write-all follows at 134. scope-appcache comes after the scope-app-
    // ids because a hyphen sorts before c.
    const Strings ids = permission_ids(manifest("fs"));
    EXPECT_EQ(ids[24], "allow-write-text-file");
    EXPECT_EQ(ids[25], "create-app-specific-dirs");
    EXPECT_EQ(ids[47], "deny-watch");
    EXPECT_EQ(ids[48], "deny-webview-data-linux");
    EXPECT_EQ(ids[49], "deny-webview-data-windows");
    EXPECT_EQ(ids[50], "deny-write");
    EXPECT_EQ(ids[53], "read-all");
    EXPECT_EQ(ids[58], "scope");
    EXPECT_EQ(ids[59], "scope-app");
    EXPECT_EQ(ids[62], "scope-appcache");
    EXPECT_EQ(ids[134], "write-all");
    EXPECT_EQ(ids[135], "write-files");
}

TEST(FsManifest, DirectoryScopes) {
    const PermissionManifest& fs = manifest("fs");
    // Returns the path patterns of one scope permission in stored order, checking on the way that
    // it grants no commands and that each entry has path as its single key.
    const auto paths_of = [&](const char* id) {
        Strings out;
        const Permission* p = find_permission(fs, id);
        EXPECT_NE(p, nullptr) << id;
        EXPECT_TRUE(p->allowed_commands.empty()) << id;
        for (const ScopeValue& v : p->allowed_scope.value()) {
            EXPECT_EQ(v.size(), 1u);
            out.push_back(v.at("path").get<std::string>());
        }
        return out;
    };
    EXPECT_EQ(paths_of("scope-app-index"),
              (Strings{"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}));
    EXPECT_EQ(paths_of("scope-app"), (Strings{"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA",
                                              "$APPLOCALDATA/*", "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}));
    EXPECT_EQ(paths_of("scope-applocaldata-recursive"), (Strings{"$APPLOCALDATA", "$APPLOCALDATA/**"}));
    EXPECT_EQ(paths_of("scope-exe-index"), Strings{"$EXE"});
    EXPECT_EQ(paths_of("scope-template"), (Strings{"$TEMPLATE", "$TEMPLATE/*"}));
    EXPECT_EQ(paths_of("scope-temp-recursive"), (Strings{"$TEMP", "$TEMP/**"}));
    size_t scopes = 0;
    for (const auto& [id, p] : fs.permissions) {
        // The trailing hyphen keeps the bare scope permission, which has no folder, out of the
        // count.
        if (!id.starts_with("scope-")) continue;
        ++scopes;
        // Skips the five-folder app family, whose sizes differ. The hyphen matters: scope-appdata
        // and its like cover a single folder and are still checked.
        if (id.starts_with("scope-app-") || id == "scope-app") continue;
        EXPECT_EQ(p.allowed_scope->size(), id.ends_with("-index") ? 1u : 2u) << id;
    }
    EXPECT_EQ(scopes, 75u);
}

TEST(FsManifest, DirectorySetFamily) {
    const PermissionManifest& fs = manifest("fs");
    struct Case {
        const char* id;
        Strings members;
    };
    // Each allow set joins a command permission with a folder scope. The meta sets shown take the
    // index scope, while read and write take the plain or the recursive one.
    const Case cases[] = {
        {"allow-download-read-recursive", {"read-all", "scope-download-recursive"}},
        {"allow-app-meta", {"read-meta", "scope-app-index"}},
        {"allow-appdata-meta", {"read-meta", "scope-appdata-index"}},
        {"allow-home-meta", {"read-meta", "scope-home-index"}},
        {"allow-exe-write", {"write-all", "scope-exe"}},
        {"allow-appdata-read", {"read-all", "scope-appdata"}},
        {"allow-video-write-recursive", {"write-all", "scope-video-recursive"}},
        {"deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}},
    };
    for (const Case& c : cases) {
        const PermissionSet* s = find_permission_set(fs, c.id);
        ASSERT_NE(s, nullptr) << c.id;
        EXPECT_EQ(s->permissions, c.members) << c.id;
        EXPECT_EQ(s->description, "");
    }
    // Every member must be a permission of fs itself, so sets do not nest and one level of
    // expansion is enough.
    for (const auto& [id, s] : fs.permission_sets)
        for (const std::string& member : s.permissions) EXPECT_NE(find_permission(fs, member), nullptr) << member;
    EXPECT_EQ(find_permission_set(manifest("shell"), "allow-appdata-read"), nullptr);
    Strings ids;
    for (const auto& [id, s] : fs.permission_sets) ids.push_back(id);
    // The app- sets end before appcache begins, and likewise temp before template, because a
    // hyphen sorts before any letter.
    EXPECT_EQ(ids[index_of(ids, "allow-app-write-recursive") + 1], "allow-appcache-meta");
    EXPECT_EQ(ids[index_of(ids, "allow-temp-write-recursive") + 1], "allow-template-meta");
    EXPECT_EQ(ids[index_of(ids, "allow-video-write-recursive") + 1], "deny-default");
    EXPECT_EQ(ids.back(), "deny-default");
}

TEST(ShellManifest, DefaultGrantsOpenOnly) {
    const PermissionManifest& shell = manifest("shell");
    EXPECT_EQ(shell.default_set->permissions, Strings{"allow-open"});
    EXPECT_EQ(permission_ids(shell),
              (Strings{"allow-execute", "allow-kill", "allow-open", "allow-spawn", "allow-stdin-write", "deny-execute",
                       "deny-kill", "deny-open", "deny-spawn", "deny-stdin-write"}));
    EXPECT_EQ(find_permission(shell, "allow-stdin-write")->allowed_commands, Strings{"stdin_write"});
    // Compares addresses: the lookup must return the default set held in the catalog itself, which
    // works because both sides use the same shared instance.
    EXPECT_EQ(find_qualified(catalog(), "shell:default").set, &*shell.default_set);
    EXPECT_EQ(find_qualified(catalog(), "shell:deny-kill").permission, find_permission(shell, "deny-kill"));
    // Without a colon there is no manifest part to look in, so the lookup yields no permission.
    EXPECT_EQ(find_qualified(catalog(), "nocolon").permission, nullptr);
}
