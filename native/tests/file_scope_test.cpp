/*
 * Checks which paths path_in_scope accepts under the scopes the access table grants to the fs
 * exists call, and tests wildcard_match by itself. The fixture makes a throwaway home, points HOME
 * and the XDG variables at it and then takes the scopes, so the application folders resolve inside
 * that home. The path tests try plain paths, links and paths relative to a base directory against
 * those scopes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/access_table.h"
#include "host/file_scope.h"
#include "paths/wildcard.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// A private home whose XDG folders the file scope resolves.
class FileScope : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/orvane-scope-XXXXXX";
        root_ = fs::path(mkdtemp(tmpl));
        for (const char* var : {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            if (const char* v = getenv(var)) saved_.emplace_back(var, v);
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "home/.cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root_ / "home/.local/state").c_str(), 1);
        cache_ = root_ / "home/.cache/com.orvane.app";
        fs::create_directories(cache_ / "debug-workspace/debug-project");
        std::ofstream(root_ / "home/secret.txt") << "x";
        // The table is built once and shared by the tests, while the scopes are taken again for
        // each test, after its variables are set.
        static const acl::AccessControl access = acl::build_access_control("/tmp/debug_start.sh");
        scopes_ = access.scopes_of_call("fs", access.check("plugin:fs|exists", {"main", "main", {true, ""}}).kept);
    }
    void TearDown() override {
        for (const auto& [k, v] : saved_) setenv(k.c_str(), v.c_str(), 1);
        fs::remove_all(root_);
    }

    fs::path root_, cache_;
    acl::CallScopes scopes_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace

TEST_F(FileScope, AppFoldersPassAndOthersAreForbidden) {
    struct Case {
        std::string path;
        bool allowed;
    };
    // Dotted names are allowed inside the application folders. The -other folder shares the text
    // of an allowed one but is a different folder, and ../../ climbs from
    // home/.cache/com.orvane.app back to home, so the file there is judged by where it ends up.
    const Case cases[] = {
        {cache_.string(), true},
        {(cache_ / "debug-workspace/debug-project/package.json").string(), true},
        {(cache_ / "debug-workspace/debug-project/node_modules").string(), true},
        {(cache_ / ".hidden/.dotted").string(), true},
        {(root_ / "home/.config/com.orvane.app/settings.json").string(), true},
        {(root_ / "home/.local/share/com.orvane.app").string(), true},
        {(root_ / "home/.local/state/com.orvane.app/logs/a.log").string(), true},
        {(root_ / "home/secret.txt").string(), false},
        {(root_ / "home/.cache").string(), false},
        {(root_ / "home/.cache/com.orvane.app-other/x").string(), false},
        {(cache_ / "../../secret.txt").string(), false},
        {"/etc/passwd", false},
    };
    for (const Case& c : cases) {
        const auto r = host::path_in_scope(scopes_, c.path, std::nullopt);
        EXPECT_EQ(r.ok(), c.allowed) << c.path;
        if (!c.allowed) EXPECT_TRUE(r.error().starts_with("forbidden path: /")) << r.error();
    }
    EXPECT_EQ(host::path_in_scope(scopes_, (root_ / "home/secret.txt").string(), std::nullopt).error(),
              "forbidden path: " + (root_ / "home/secret.txt").string());
}

TEST_F(FileScope, LinksOutOfTheScopeAreForbidden) {
    // The link stands in the allowed cache folder but leads to home; the error names the resolved
    // file, not the path that was asked for.
    fs::create_symlink(root_ / "home", cache_ / "escape");
    const auto r = host::path_in_scope(scopes_, (cache_ / "escape/secret.txt").string(), std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "forbidden path: " + (root_ / "home/secret.txt").string());
}

// A path inside the cache folder whose links cannot be followed is refused, never matched by its text.
TEST_F(FileScope, UnresolvableLinksAreRefused) {
    fs::create_symlink("loop-b", cache_ / "loop-a");
    fs::create_symlink("loop-a", cache_ / "loop-b");
    fs::create_symlink("link-0", cache_ / "deep");
    // Makes deep -> link-0 -> ... -> link-60, which is 61 links ending at a real folder. Unlike
    // the loop it has an end, but it is longer than the 40 links Linux follows in one lookup, so
    // both fail with ELOOP, number 40.
    for (int i = 0; i < 60; ++i)
        fs::create_symlink("link-" + std::to_string(i + 1), cache_ / ("link-" + std::to_string(i)));
    fs::create_directory(cache_ / "link-60");
    for (const char* name : {"loop-a/file.txt", "deep/file.txt"}) {
        const auto r = host::path_in_scope(scopes_, (cache_ / name).string(), std::nullopt);
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_TRUE(r.error().starts_with("cannot resolve path: " + (cache_ / name).string() + ": ")) << r.error();
        EXPECT_TRUE(r.error().ends_with("(os error 40)")) << r.error();
    }
}

TEST_F(FileScope, PathsRelativeToABaseDirectory) {
    const auto inside = host::path_in_scope(scopes_, "debug-workspace", paths::BaseDirectory::AppCache);
    ASSERT_TRUE(inside.ok()) << inside.error();
    EXPECT_EQ(inside.value(), cache_ / "debug-workspace");
    // A base directory sets where the path starts and does not widen the scope.
    EXPECT_FALSE(host::path_in_scope(scopes_, "secret.txt", paths::BaseDirectory::Home).ok());
}

TEST(Wildcard, Patterns) {
    struct Case {
        const char* pattern;
        const char* text;
        char separator;
        bool matches;
    };
    const Case cases[] = {
        {"main", "main", '\0', true}, {"main", "main2", '\0', false}, {"ma*", "main", '\0', true},
        {"m?in", "main", '\0', true}, {"", "", '\0', true},           {"/*", "/a", '/', true},
        {"/*", "/a/b", '/', false},   {"/*", "/.a", '/', true},       {"/**", "/a/b/.c", '/', true},
        {"/**", "", '/', false},      {"/**/x", "/x", '/', true},     {"/?", "//", '/', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths::wildcard_match(c.pattern, c.text, c.separator), c.matches) << c.pattern << " ~ " << c.text;
}
