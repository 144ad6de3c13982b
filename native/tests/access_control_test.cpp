/*
 * Tests the access table, that is, which commands a page in the main window may call and with
 * which scopes. The expected grants are written out by hand, flattened by expected_table into full
 * command names with entry counts, and compared first with the table itself and then with the
 * decisions of check. Further tests cover refused callers and names, the scopes a permitted call
 * receives, and the generated context. They share one access object, built on first use and handed
 * out as const, so no test can change what another sees.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/access_table.h"
#include "config/app_config.h"
#include "config/permission_catalog.h"

using namespace orvane::acl;

namespace {

const AccessControl& access() {
    static const AccessControl a = build_access_control("/tmp/orvane-1000/debug_start.sh");
    return a;
}

// The caller the grants are meant for: window "main", web view "main", and a local page. The
// refusal tests vary one or more of these parts.
const Caller kMainPage{"main", "main", {true, ""}};

// The grants of the main window: group, commands, entries each.
struct Grants {
    const char* group;
    std::vector<const char*> commands;
    // How many table entries each command of this row has. It is the same for the whole row, so a
    // group whose commands differ in this takes several rows, as "fs" and "window" do.
    size_t entries;
};

// The rows give 105 commands. Of these, 3 have three entries and 37 have two, so there are 105 + 6
// + 37 = 148 entries, the totals the count test expects. A change to a row must be carried over to
// those numbers.
const std::vector<Grants>& expected_grants() {
    static const std::vector<Grants> g{
        {"app", {"identifier", "name", "version", "toolkit_version"}, 1},
        {"event", {"emit", "emit_to", "listen", "unlisten"}, 1},
        {"fs", {"exists", "read_dir", "read_text_file"}, 3},
        {"fs",
         {"fstat", "lstat", "open", "read", "read_file", "read_text_file_lines", "read_text_file_lines_next", "seek",
          "stat", "unwatch", "watch"},
         2},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, 1},
        {"menu",
         {"append",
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
         1},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
         1},
        {"resources", {"close"}, 1},
        {"shell", {"execute"}, 1},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
         1},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}, 1},
        {"window",
         {"available_monitors",
          "current_monitor",
          "cursor_position",
          "get_all_windows",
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
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "scale_factor",
          "theme",
          "title"},
         2},
        {"window", {"close", "maximize", "minimize", "start_dragging", "toggle_maximize"}, 1},
    };
    return g;
}

std::map<std::string, size_t> expected_table() {
    std::map<std::string, size_t> t;
    // Keys take the form the table uses, for example "plugin:fs|exists" with the value 3. A
    // command must stand in one row of its group only, since a second row would overwrite its
    // count.
    for (const Grants& g : expected_grants())
        for (const char* c : g.commands) t[std::string("plugin:") + g.group + "|" + c] = g.entries;
    return t;
}

// Catalog keys may carry a "core:" prefix that command names lack: "core:window" gives "window",
// and "fs" stays as it is.
std::string group_of_manifest(const std::string& key) { return key.starts_with("core:") ? key.substr(5) : key; }

}  // namespace

TEST(AccessTable, CountsAndScopes) {
    const ResolvedAccessTable& t = access().table;
    size_t entries = 0;
    for (const auto& [name, list] : t.allowed_commands) entries += list.size();
    EXPECT_EQ(t.allowed_commands.size(), 105u);
    EXPECT_EQ(entries, 148u);
    EXPECT_TRUE(t.denied_commands.empty());
    // An ASSERT ends the test on failure, so the lines after it can rely on there being one scope
    // to look at.
    ASSERT_EQ(t.command_scopes.size(), 1u);
    EXPECT_EQ(t.command_scopes.begin()->first, 1u);
    EXPECT_TRUE(t.command_scopes.at(1).deny.empty());
    ASSERT_EQ(t.global_scopes.size(), 1u);
    std::vector<std::string> fs_paths;
    for (const ScopeValue& v : t.global_scopes.at("fs").allow) fs_paths.push_back(v.at("path"));
    EXPECT_EQ(fs_paths, (std::vector<std::string>{"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**",
                                                  "$APPLOCALDATA", "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**",
                                                  "$APPLOG", "$APPLOG/**", "$RESOURCE", "$RESOURCE/**"}));
    EXPECT_TRUE(t.global_scopes.at("fs").deny.empty());
}

TEST(AccessTable, HoldsExactlyTheGrantsOfTheMainWindow) {
    const std::map<std::string, size_t> expected = expected_table();
    std::map<std::string, size_t> actual;
    for (const auto& [name, list] : access().table.allowed_commands) {
        actual[name] = list.size();
        for (const ResolvedCommand& c : list) {
            EXPECT_EQ(c.context.kind, ExecutionContext::Kind::Local);
            // Must hold before windows[0] is read on the next line.
            ASSERT_EQ(c.windows.size(), 1u);
            EXPECT_EQ(c.windows[0].text(), "main");
            EXPECT_TRUE(c.webviews.empty());
            // Only the shell command carries a scope of its own, under key 1, the same key the
            // count test finds in command_scopes.
            EXPECT_EQ(c.scope_key, name == "plugin:shell|execute" ? std::optional<uint64_t>(1) : std::nullopt) << name;
        }
    }
    // Comparing whole maps catches a missing grant, an extra one and a wrong entry count alike.
    EXPECT_EQ(actual, expected);
}

TEST(AccessCheck, EveryCatalogCommandIsGrantedOrRefused) {
    const std::map<std::string, size_t> expected = expected_table();
    size_t checked = 0;
    for (const auto& [key, manifest] : access().catalog) {
        for (const auto& [id, permission] : manifest.permissions) {
            std::vector<std::string> commands = permission.allowed_commands;
            // Commands a permission denies are put to the check as well, so names that appear only
            // in a deny list are covered too.
            commands.insert(commands.end(), permission.denied_commands.begin(), permission.denied_commands.end());
            for (const std::string& c : commands) {
                const std::string full = "plugin:" + group_of_manifest(key) + "|" + c;
                const AccessDecision d = access().check(full, kMainPage);
                ++checked;
                // Granted names must keep as many entries as the table lists for them; all others
                // must give the exact refusal text and keep none.
                if (const auto it = expected.find(full); it != expected.end()) {
                    EXPECT_TRUE(d.allowed()) << full;
                    EXPECT_EQ(d.kept.size(), it->second) << full;
                } else {
                    EXPECT_EQ(d.refusal, "Command " + full + " not allowed by ACL");
                    EXPECT_TRUE(d.kept.empty());
                }
            }
        }
    }
    // Guards against a loop that passes because it saw little or nothing. A command named by
    // several permissions is counted each time, so this is a lower bound, not a count of distinct
    // names.
    EXPECT_GT(checked, 105u);
}

TEST(AccessCheck, RefusesOtherCallersAndUnknownNames) {
    struct Case {
        const char* name;
        Caller caller;
    };
    // The first two cases use a granted command with the wrong window or a page that is not local.
    // The others keep the right caller and use names outside the grants, including an unknown
    // group and an empty command.
    const Case cases[] = {
        {"plugin:window|minimize", {"settings", "settings", {true, ""}}},
        {"plugin:window|minimize", {"main", "main", {false, "https://example.org/"}}},
        {"plugin:shell|open", kMainPage},
        {"plugin:shell|spawn", kMainPage},
        {"plugin:fs|write_text_file", kMainPage},
        {"plugin:fs|mkdir", kMainPage},
        {"plugin:fs|size", kMainPage},
        {"plugin:nothing|here", kMainPage},
        {"plugin:window|", kMainPage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(access().check(c.name, c.caller).refusal, std::string("Command ") + c.name + " not allowed by ACL");
    // The entries hold no web-view pattern: a view labelled "main" in another window is refused.
    EXPECT_FALSE(access().check("plugin:window|minimize", {"other", "main", {true, ""}}).allowed());
}

TEST(AccessCheck, ScopesOfACall) {
    const AccessDecision execute = access().check("plugin:shell|execute", kMainPage);
    // The kept entries of the decision select the command's own scopes, so check has to run first
    // and its result has to be passed on.
    const CallScopes shell = access().scopes_of_call("shell", execute.kept);
    ASSERT_EQ(shell.allow.size(), 5u);
    std::vector<std::string> names;
    for (const ScopeValue* v : shell.allow) names.push_back(v->at("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"cmd-c", "cmd-k", "start", "powershell", "debug-console"}));
    // One entry is compared in full, so a changed, missing or additional field shows up, not only
    // a changed name.
    EXPECT_EQ(*shell.allow[2],
              (ScopeValue{{"args", ScopeValue::array()}, {"cmd", "start"}, {"name", "start"}, {"sidecar", false}}));
    const AccessDecision exists = access().check("plugin:fs|exists", kMainPage);
    // These 12 are the global "fs" paths: exists has no scope key of its own, yet a call to it
    // still receives the group's global scope.
    EXPECT_EQ(access().scopes_of_call("fs", exists.kept).allow.size(), 12u);
}

TEST(AccessControl, TheGeneratedContextCarriesTheAuthority) {
    const orvane::GeneratedContext context = orvane::create_generated_context();
    EXPECT_EQ(context.access.catalog.size(), 12u);
    EXPECT_EQ(context.access.table.allowed_commands.size(), 105u);
    // The last of the allowed shell entries, so the check depends on "debug-console" staying at
    // the end of the list, where the scope test above also expects it.
    const ScopeValue& linux_entry = context.access.table.command_scopes.at(1).allow.back();
    EXPECT_EQ(linux_entry.at("name"), "debug-console");
    EXPECT_EQ(linux_entry.at("terminal"), true);
}
