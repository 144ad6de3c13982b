/*
 * Runs the path, file and resource command groups in-process: a command is found by name in its
 * group's table and its body is called with JSON arguments, so results and error texts are
 * compared just as the body returns them. The path tests need no files, only text and an
 * environment variable. The file tests share a fixture that builds a small tree under a temporary
 * folder, points the cache variable at it, and takes the call scopes from the access table. Those
 * scopes then go with each file command, so the tests cover both what a command does and where it
 * may do it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "config/access_table.h"
#include "host/fs_plugin.h"
#include "host/path_group.h"

using namespace orvane;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const acl::CallScopes kNoScopes;

// Takes the first entry whose name matches. An unknown name comes back as a failed result like a
// refusal does, so a test of refusal needs the error text, or a success by the same command, to
// tell the two apart.
Result<json> call(std::span<const host::PluginCommand> group, std::string_view command, const json& args,
                  const acl::CallScopes& scopes = kNoScopes) {
    const ipc::Call named{std::string(command), args, nullptr, {}};
    for (const host::PluginCommand& c : group)
        if (c.name == command) return c.body(host::PluginRequest{named, command, args, scopes});
    return fail("no such command in the group");
}

}  // namespace

TEST(PathGroup, TextOperations) {
    struct Case {
        const char* command;
        json args;
        json expected;
    };
    // In join, a later piece with a leading slash does not start over: "a", "", "/b/" gives
    // "a/b/", the empty piece dropped and the last slash kept. In resolve it does: "/c" discards
    // "/a/b", and the last slash of "d/" goes. A ".." above the root vanishes, while one that
    // leads a relative path stays.
    const Case cases[] = {
        {"join", {{"paths", {"/a/b", "c", "../d"}}}, "/a/b/d"},
        {"join", {{"paths", {"a", "", "/b/"}}}, "a/b/"},
        {"join", {{"paths", json::array()}}, "."},
        {"normalize", {{"path", "/a//b/./c/.."}}, "/a/b"},
        {"normalize", {{"path", "../../x"}}, "../../x"},
        {"normalize", {{"path", "/../x"}}, "/x"},
        {"normalize", {{"path", ""}}, "."},
        {"resolve", {{"paths", {"/a", "b", "/c", "d/"}}}, "/c/d"},
        {"dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
        {"dirname", {{"path", "/a/"}}, "/"},
        {"dirname", {{"path", "file"}}, "."},
        {"basename", {{"path", "/a/b/c.txt"}}, "c.txt"},
        {"basename", {{"path", "/a/b/c.txt"}, {"ext", ".txt"}}, "c"},
        {"basename", {{"path", "/a/b/"}}, "b"},
        {"extname", {{"path", "/a/b.tar.gz"}}, ".gz"},
        {"extname", {{"path", "/a/.bashrc"}}, ""},
        {"extname", {{"path", "/a.b/c"}}, ""},
        {"is_absolute", {{"path", "/x"}}, true},
        {"is_absolute", {{"path", "x"}}, false},
    };
    for (const Case& c : cases) {
        const auto r = call(host::path_group_commands(), c.command, c.args);
        ASSERT_TRUE(r.ok()) << c.command << " " << c.args.dump() << ": " << r.error();
        EXPECT_EQ(r.value(), c.expected) << c.command << " " << c.args.dump();
    }
}

TEST(PathGroup, ResolveDirectoryUsesTheXdgFolders) {
    setenv("XDG_CACHE_HOME", "/tmp/orvane-test-cache", 1);
    // Directory 16 comes out as the cache variable's folder plus the application's own name, and a
    // given path is appended below that.
    const auto cache = call(host::path_group_commands(), "resolve_directory", {{"directory", 16}});
    ASSERT_TRUE(cache.ok()) << cache.error();
    EXPECT_EQ(cache.value(), "/tmp/orvane-test-cache/com.orvane.app");
    const auto sub = call(host::path_group_commands(), "resolve_directory",
                          {{"directory", 16}, {"path", "debug-workspace/debug-project"}});
    EXPECT_EQ(sub.value(), "/tmp/orvane-test-cache/com.orvane.app/debug-workspace/debug-project");
    // An unknown number fails in the lookup, while a missing key or a wrong type fails earlier, in
    // reading the arguments, with the command and key named.
    EXPECT_EQ(call(host::path_group_commands(), "resolve_directory", {{"directory", 99}}).error(), "unknown path");
    EXPECT_EQ(
        call(host::path_group_commands(), "resolve_directory", json::object()).error(),
        "invalid args `directory` for command `resolve_directory`: command resolve_directory missing required key "
        "directory");
    EXPECT_EQ(call(host::path_group_commands(), "join", {{"paths", "a"}}).error(),
              "invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence");
    unsetenv("XDG_CACHE_HOME");
}

class FsPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/orvane-fs-XXXXXX";
        root_ = fs::path(mkdtemp(tmpl));
        setenv("XDG_CACHE_HOME", root_.c_str(), 1);
        cache_ = root_ / "com.orvane.app";
        fs::create_directories(cache_ / "dir");
        // Binary mode and mixed line ends are deliberate: 5 + 4 + 5 bytes make the 14 that the
        // size checks expect, and "two" starts at offset 5.
        std::ofstream(cache_ / "dir/lines.txt", std::ios::binary) << "one\r\ntwo\nthree";
        // This file exists, beside the cache folder and not in it, so a refusal can't be put down
        // to a missing file.
        std::ofstream(root_ / "outside.txt") << "no";
        static const acl::AccessControl access = acl::build_access_control("/tmp/debug_start.sh");
        // The scopes kept for read_file serve all the file commands of these tests.
        scopes_ = access.scopes_of_call("fs", access.check("plugin:fs|read_file", {"main", "main", {true, ""}}).kept);
    }
    void TearDown() override {
        unsetenv("XDG_CACHE_HOME");
        fs::remove_all(root_);
    }
    Result<json> fs_call(std::string_view command, const json& args) {
        return call(host::fs_plugin_commands(), command, args, scopes_);
    }

    fs::path root_, cache_;
    acl::CallScopes scopes_;
};

TEST_F(FsPlugin, PathCommandsInsideTheScope) {
    const std::string file = (cache_ / "dir/lines.txt").string();
    EXPECT_EQ(fs_call("exists", {{"path", file}}).value(), true);
    EXPECT_EQ(fs_call("exists", {{"path", (cache_ / "missing").string()}}).value(), false);
    // The relative path is found because base directory 16 leads to the fixture's cache folder.
    EXPECT_EQ(fs_call("exists", {{"path", "dir"}, {"options", {{"baseDir", 16}}}}).value(), true);
    EXPECT_EQ(fs_call("read_text_file", {{"path", file}}).value(), "one\r\ntwo\nthree");
    EXPECT_EQ(fs_call("read_file", {{"path", file}}).value().size(), 14u);
    const json listing = fs_call("read_dir", {{"path", cache_.string()}}).value();
    ASSERT_EQ(listing.size(), 1u);
    // Only the direct child is listed; lines.txt inside it does not appear.
    EXPECT_EQ(listing[0], (json{{"name", "dir"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}}));
    const json info = fs_call("stat", {{"path", file}}).value();
    EXPECT_EQ(info["size"], 14);
    EXPECT_EQ(info["isFile"], true);
}

TEST_F(FsPlugin, PathsOutsideTheScopeAreForbidden) {
    const std::string outside = (root_ / "outside.txt").string();
    for (const char* command :
         {"exists", "read_dir", "read_text_file", "read_file", "stat", "lstat", "open", "read_text_file_lines"}) {
        const auto r = fs_call(command, {{"path", outside}});
        ASSERT_FALSE(r.ok()) << command;
        EXPECT_EQ(r.error(), "forbidden path: " + outside) << command;
    }
}

// A FIFO in the scope is refused by every reader at once, never waited on.
TEST_F(FsPlugin, ReadersRefuseAFifoUnwaited) {
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang
    // the test instead of failing it.
    const fs::path fifo = cache_ / "dir/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* command : {"read_text_file", "read_file", "open", "read_text_file_lines"}) {
        const auto r = fs_call(command, {{"path", fifo.string()}});
        ASSERT_FALSE(r.ok()) << command;
        EXPECT_TRUE(r.error().ends_with(": 不是普通文件: " + fifo.string())) << r.error();
    }
}

TEST_F(FsPlugin, OpenFilesAndLineReadersByRid) {
    const std::string file = (cache_ / "dir/lines.txt").string();
    const auto rid = fs_call("open", {{"path", file}, {"options", {{"read", true}}}});
    ASSERT_TRUE(rid.ok()) << rid.error();
    const auto sought = fs_call("seek", {{"rid", rid.value()}, {"offset", 5}, {"whence", 0}});
    ASSERT_TRUE(sought.ok()) << sought.error();
    EXPECT_EQ(sought.value(), 5);
    // The characters become JSON numbers, so the expected value is the array 116, 119, 111, read
    // from where the seek left off.
    EXPECT_EQ(fs_call("read", {{"rid", rid.value()}, {"len", 3}}).value(), (json{'t', 'w', 'o'}));
    EXPECT_EQ(fs_call("fstat", {{"rid", rid.value()}}).value()["size"], 14);
    // Closing goes through the resources group, not the file group, yet ends the file's rid: the
    // next read with it fails.
    EXPECT_TRUE(call(host::resources_group_commands(), "close", {{"rid", rid.value()}}).ok());
    EXPECT_FALSE(fs_call("read", {{"rid", rid.value()}, {"len", 3}}).ok());

    const auto lines = fs_call("read_text_file_lines", {{"path", file}});
    ASSERT_TRUE(lines.ok());
    // Both "\r\n" and "\n" are stripped, and the end is a successful null, not an error.
    for (const json& expected : {json("one"), json("two"), json("three"), json(nullptr)})
        EXPECT_EQ(fs_call("read_text_file_lines_next", {{"rid", lines.value()}}).value(), expected);
    // A line reader is not an open file.
    EXPECT_FALSE(fs_call("read", {{"rid", lines.value()}, {"len", 1}}).ok());

    // Each flag is tried alone on the path that opened for reading above, so the path itself is
    // not what gets refused.
    for (const char* flag : {"write", "append", "truncate", "create", "createNew"}) {
        const auto r = fs_call("open", {{"path", file}, {"options", {{flag, true}}}});
        EXPECT_FALSE(r.ok()) << flag;
    }
}
