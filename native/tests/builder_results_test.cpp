/*
 * Checks what may happen to a finished build: confirming its path, copying it into a result folder
 * and cleaning up temp folders, along with measuring and clearing the npm cache. Each test lays
 * out a small tree in its own scratch folder, makes the calls and compares the replies, in most
 * tests together with the files on disk, since a refused call must leave its target and the far
 * end of a link as they were. The copy tests hand in the temp root and the test for chosen folders
 * as arguments, so each rule can be tried by itself.
 */
#include <gtest/gtest.h>

#include "builder_support.h"
#include "commands/builder_files.h"
#include "commands/builder_results.h"

namespace orvane::commands::builder {
namespace {

namespace fs = std::filesystem;

// The copy with the scratch folder `root` as the temp root and every folder chosen.
Result<nlohmann::json> copy_within(const ScratchDir& root, const std::string& dist, const std::string& target) {
    // Since every folder passes as chosen, a refusal seen through this helper comes from one of
    // the other rules: overlap, folder name, missing parent or source.
    return copy_build_result(dist, target, root.path(), [](const fs::path&) { return true; });
}

// A plain file passes as the build output, and nothing is copied or written. The project name is
// only echoed back.
TEST(SaveBuildResult, OnlyChecksThatThePathExists) {
    ScratchDir dir;
    write_file(dir / "dist-file", "");
    Result<nlohmann::json> reply = save_build_result((dir / "dist-file").string(), "名字");
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->dump(), R"({"distPath":")" + (dir / "dist-file").string() +
                                 R"(","message":"构建完成，准备保存","projectName":"名字","success":true})");
    EXPECT_EQ(save_build_result((dir / "none").string(), "x").error(), "构建输出目录不存在");
}

TEST(CopyBuildResult, ReplacesTheTargetWithACopyOfDist) {
    ScratchDir dir;
    write_file(dir / "dist/index.html", "<html>");
    write_file(dir / "dist/assets/app.js", "js");
    write_file(dir / "out_dist/stale.txt", "old");
    Result<nlohmann::json> reply = copy_within(dir, (dir / "dist").string(), (dir / "out_dist").string());
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->dump(),
              R"({"message":"构建结果已保存","savedPath":")" + (dir / "out_dist").string() + R"(","success":true})");
    EXPECT_FALSE(fs::exists(dir / "out_dist/stale.txt"));
    EXPECT_EQ(read_file(dir / "out_dist/assets/app.js"), "js");

    // The source is checked before the target is cleared, so the result of the earlier copy
    // survives a call with a missing dist.
    EXPECT_EQ(copy_within(dir, (dir / "gone").string(), (dir / "out_dist").string()).error(), "构建输出目录不存在");
    EXPECT_TRUE(fs::exists(dir / "out_dist/index.html"));
}

TEST(CopyBuildResult, RefusesTargetsOverlappingDist) {
    ScratchDir dir;
    write_file(dir / "p/dist/index.html", "<html>");
    const std::string dist = (dir / "p/dist").string();
    // Clearing dist itself or its parent would delete the source, and a target below dist would be
    // copied into itself. The spellings with a trailing slash, "." and ".." name the same folders,
    // so the comparison has to be made on resolved paths.
    for (const std::string target : {dist, dist + "/", dist + "/sub_dist", (dir / "p").string(),
                                     (dir / "p/dist/../dist").string(), (dir / "p/./").string()}) {
        Result<nlohmann::json> reply = copy_within(dir, dist, target);
        ASSERT_FALSE(reply.ok()) << target;
        EXPECT_EQ(reply.error(), "复制构建结果失败: 目标目录与构建输出目录重叠") << target;
        EXPECT_EQ(read_file(dir / "p/dist/index.html"), "<html>") << target;
    }
    // The name has the allowed ending, but the link leads to p, which contains dist.
    fs::create_symlink(dir / "p", dir / "link_dist");
    EXPECT_FALSE(copy_within(dir, dist, (dir / "link_dist").string()).ok());
    // This sibling shares the leading text "p/dist" with the source yet does not overlap it, so
    // paths must be compared by component and not as strings.
    EXPECT_TRUE(copy_within(dir, dist, (dir / "p/dist-copy_dist").string()).ok());
}

// Only the "<name>_dist" folder inside the chosen folder is ever replaced; a
// link standing there is replaced as a link, what it points at stays.
TEST(CopyBuildResult, ReplacesNothingButTheNamedResultFolder) {
    ScratchDir dir;
    write_file(dir / "dist/index.html", "<html>");
    write_file(dir / "home/.ssh/id", "key");
    write_file(dir / "home/notes/a.txt", "a");
    fs::create_directories(dir / "chosen");
    fs::create_directory_symlink(dir / "home/notes", dir / "chosen/app_dist");
    const std::string dist = (dir / "dist").string();
    // The first three names lack the "_dist" ending, the fourth ends in ".." and the fifth has the
    // right name in a folder that does not exist. That folder is not created either, as the last
    // check of the test shows.
    for (const fs::path target :
         {dir / "home/.ssh", dir / "home/notes", dir / "home", dir / "chosen/app_dist/..", dir / "missing/app_dist"}) {
        Result<nlohmann::json> reply = copy_within(dir, dist, target.string());
        ASSERT_FALSE(reply.ok()) << target;
        EXPECT_TRUE(reply.error().starts_with("复制构建结果失败: ")) << reply.error();
    }
    ASSERT_TRUE(copy_within(dir, dist, (dir / "chosen/app_dist").string()).ok());
    EXPECT_FALSE(fs::is_symlink(dir / "chosen/app_dist"));
    EXPECT_EQ(read_file(dir / "chosen/app_dist/index.html"), "<html>");
    EXPECT_EQ(read_file(dir / "home/notes/a.txt"), "a");
    EXPECT_EQ(read_file(dir / "home/.ssh/id"), "key");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A result is copied only from the temp root and only as "<name>_dist"
// directly inside a folder the user chose, however the page spells the path.
TEST(CopyBuildResult, TakesItsSourceFromTheTempRootAndWritesOnlyIntoAChosenFolder) {
    ScratchDir dir;
    const fs::path root = dir / "temp-root";
    write_file(root / "orvane_1/demo/dist/index.html", "<html>");
    write_file(dir / "home/.ssh/id", "key");
    write_file(dir / "home/precious_dist/thesis.txt", "years");
    fs::create_directories(dir / "home/Documents/builds");
    fs::create_directory_symlink(dir / "home/.ssh", root / "leak");
    const fs::path chosen = dir / "home/Documents/builds";
    // Compares with the canonical path, so a target spelled through ".." is accepted only if the
    // copy resolves the parent folder before asking.
    const ChosenFolder only_chosen = [&](const fs::path& folder) { return folder == fs::canonical(chosen); };
    const std::string dist = (root / "orvane_1/demo/dist").string();
    const std::string outside = "复制构建结果失败: 拒绝写入未在文件夹对话框中选择的位置: ";
    struct Case {
        std::string dist;
        std::string target;
        std::string error;
    };
    // The first three targets have an allowed name but lie in home, which was not chosen; the
    // second starts inside the chosen folder and climbs out of it. The fourth has a missing parent
    // and gets its own message. Of the sources, one lies outside the root, one sits in it by name
    // but is a link leading out, and the root itself does not count as a build. Messages repeat
    // the path as the caller spelled it.
    const std::vector<Case> refused = {
        {dist, (dir / "home/precious_dist").string(), outside + (dir / "home/precious_dist").string()},
        {dist, (chosen / "../../precious_dist").string(), outside + (chosen / "../../precious_dist").string()},
        {dist, (dir / "home/precious_dist/").string(), outside + (dir / "home/precious_dist/").string()},
        {dist, (chosen / "sub/app_dist").string(),
         "复制构建结果失败: 路径所在的文件夹不存在: " + (chosen / "sub/app_dist").string()},
        {(dir / "home/.ssh").string(), (chosen / "leak_dist").string(),
         "复制构建结果失败: 构建输出目录不在程序临时目录中: " + (dir / "home/.ssh").string()},
        {(root / "leak").string(), (chosen / "leak_dist").string(),
         "复制构建结果失败: 构建输出目录不在程序临时目录中: " + (root / "leak").string()},
        {root.string(), (chosen / "root_dist").string(),
         "复制构建结果失败: 构建输出目录不在程序临时目录中: " + root.string()},
    };
    for (const Case& c : refused) {
        Result<nlohmann::json> reply = copy_build_result(c.dist, c.target, root, only_chosen);
        ASSERT_FALSE(reply.ok()) << c.dist << " -> " << c.target;
        EXPECT_EQ(reply.error(), c.error);
    }
    EXPECT_EQ(read_file(dir / "home/precious_dist/thesis.txt"), "years");
    EXPECT_FALSE(fs::exists(chosen / "leak_dist"));
    EXPECT_FALSE(fs::exists(chosen / "sub"));

    // Both spellings lead to the same folder, so the second round also replaces the result of the
    // first.
    for (const fs::path target : {chosen / "demo_dist", chosen / "../builds/demo_dist/"}) {
        ASSERT_TRUE(copy_build_result(dist, target.string(), root, only_chosen).ok()) << target;
        EXPECT_EQ(read_file(chosen / "demo_dist/index.html"), "<html>");
    }
    // without a usable temp root nothing is a source
    EXPECT_FALSE(copy_build_result(dist, (chosen / "demo_dist").string(), fail("refused"), only_chosen).ok());
}

// Unlike the copy of a build result, this one keeps files that exist only in the target and
// overwrites those that exist in both.
TEST(CopyDirRecursive, MergesIntoTheTargetAndCopiesLinksAsLinks) {
    ScratchDir dir;
    write_file(dir / "src/a.txt", "new");
    write_file(dir / "src/deep/b.txt", "b");
    fs::create_directory_symlink("..", dir / "src/deep/up");  // a cycle, if it were followed
    write_file(dir / "dst/a.txt", "old");
    write_file(dir / "dst/keep.txt", "keep");
    ASSERT_TRUE(copy_dir_recursive(dir / "src", dir / "dst").ok());
    EXPECT_EQ(read_file(dir / "dst/a.txt"), "new");
    EXPECT_EQ(read_file(dir / "dst/keep.txt"), "keep");
    // The link's text is taken over unchanged, so a relative link stays relative to its new place.
    EXPECT_EQ(fs::read_symlink(dir / "dst/deep/up"), "..");

    // The source is checked before the target folder is created.
    Status missing = copy_dir_recursive(dir / "none", dir / "target");
    EXPECT_EQ(missing.error(), "源目录不存在: " + (dir / "none").string());
    EXPECT_FALSE(fs::exists(dir / "target"));
}

TEST(CleanupBuildTemp, RemovesFoldersInsideTheTempRootOnly) {
    ScratchDir dir;
    const fs::path root = dir / "root";
    for (const char* folder : {"root/a/project", "root/b", "outside", "root/c"}) fs::create_directories(dir / folder);
    write_file(root / "file", "");
    write_file(dir / "outside/keep", "k");
    // The two links cross the border in opposite directions: link-out lies in the root and leads
    // out, link-in lies outside and leads to root/c.
    fs::create_directory_symlink(dir / "outside", root / "link-out");
    fs::create_directory_symlink(root / "c", dir / "link-in");

    struct Case {
        std::vector<std::string> paths;
        std::string reply;
    };
    // In the second case only root/a counts: its subfolder is gone by then, and missing paths, the
    // root itself and paths outside are passed over without an error. In the third, link-out is
    // removed as a link while link-in stays, because where a link lies decides and not where it
    // leads. In the last, the plain file gives an error but the folders around it are still
    // removed.
    const Case cases[] = {
        {{}, R"({"cleanedCount":0,"errors":[],"message":"已清理 0 个临时目录","success":true})"},
        {{(root / "a").string(), (root / "a/project").string(), (root / "missing").string(), (dir / "outside").string(),
          root.string(), (root / "link-out/..").string(), (root / "b/..").string(), (dir / "link-in/x").string()},
         R"({"cleanedCount":1,"errors":[],"message":"已清理 1 个临时目录","success":true})"},
        {{(root / "link-out").string(), (dir / "link-in").string()},
         R"({"cleanedCount":1,"errors":[],"message":"已清理 1 个临时目录","success":true})"},
        {{(root / "b").string(), (root / "file").string(), (root / "c").string()},
         R"({"cleanedCount":2,"errors":["清理临时目录失败 )" + (root / "file").string() +
             R"x(: Not a directory (os error 20)"],"message":"清理了 2 个临时目录，1 个失败","success":false})x"},
    };
    // The cases work on one shared tree, so their order matters: root/b has to survive the first
    // three to be counted in the fourth.
    for (const Case& c : cases) EXPECT_EQ(cleanup_build_temp(c.paths, root).dump(), c.reply);
    EXPECT_EQ(read_file(dir / "outside/keep"), "k");
    // symlink_status looks at the link itself, so this says that the link is gone, whatever became
    // of its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link-out")));
    EXPECT_TRUE(fs::is_symlink(dir / "link-in"));
    EXPECT_TRUE(fs::exists(root));
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_FALSE(fs::exists(root / "c"));
}

TEST(NpmCacheStats, CountsEntriesAndTheirFiles) {
    ScratchDir dir;
    const fs::path cache = dir / "cache";
    const std::string path = R"("cachePath":")" + cache.string() + R"(")";
    // A missing cache folder is no error, but its reply has no totalSizeMB, unlike that of an
    // empty folder.
    EXPECT_EQ(get_npm_cache_stats(cache).dump(), R"({"cacheCount":0,)" + path + R"(,"exists":false,"totalSize":0})");

    fs::create_directories(cache);
    EXPECT_EQ(get_npm_cache_stats(cache).dump(),
              R"({"cacheCount":0,)" + path + R"(,"exists":true,"totalSize":0,"totalSizeMB":0.0})");

    // The two files add up to 1048576 + 524288 = 1572864 bytes, which is 1.5 MiB. The link below
    // leads back to its own entry and must not add to the sum.
    write_file(cache / "node_modules_1/big", std::string(1024 * 1024, 'x'));
    write_file(cache / "node_modules_2/half/part", std::string(512 * 1024, 'x'));
    fs::create_directories(cache / "node_modules_2/empty");
    fs::create_directory_symlink("..", cache / "node_modules_2/half/loop");
    // None of the next four counts as an entry: one lacks the underscore and suffix, one differs
    // in case, one is a file and one is a staging folder. Their bytes stay out of the total as
    // well.
    fs::create_directories(cache / "node_modules");
    write_file(cache / "Node_Modules_3/f", "x");
    write_file(cache / "node_modules_4.txt", "x");
    fs::create_directories(cache / "staging-node_modules_5-1-0");
    const nlohmann::json stats = get_npm_cache_stats(cache);
    EXPECT_EQ(stats["cacheCount"], 2);
    EXPECT_EQ(stats["totalSize"], 1572864);
    EXPECT_EQ(stats["totalSizeMB"], 1.5);

    ASSERT_TRUE(clear_npm_cache(cache).ok());
    EXPECT_EQ(get_npm_cache_stats(cache)["exists"], false);
    // The first call removed the folder itself; clearing again with nothing there still succeeds.
    Result<nlohmann::json> again = clear_npm_cache(cache);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->dump(), R"({"message":"npm缓存已清理","success":true})");
}

// Both links lead back to the folder being measured. The walk has to remember where it has been,
// or it would count the file again on each round instead of ending at 1024.
TEST(DirSize, MeasuresEachFolderOnceThroughLinks) {
    ScratchDir dir;
    write_file(dir / "a/file", std::string(1024, 'x'));
    fs::create_directories(dir / "a/empty");
    fs::create_directory_symlink(dir / "a", dir / "a/self");
    fs::create_directory_symlink(dir / "a", dir / "a/empty/again");
    Result<std::uint64_t> size = dir_size(dir / "a");
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(*size, 1024u);
}

}  // namespace
}  // namespace orvane::commands::builder
