/*
 * Drives two path gates, one for removal and one for replacing a build result, over real folders
 * and symlinks in a scratch directory. Each test builds its own Layout, feeds a table of path
 * strings to one gate and compares the returned Result with an expected location or a refusal. The
 * tables separate the last component, which is kept as an entry even when it is a link, from the
 * folders before it, whose links are resolved.
 */
#include <gtest/gtest.h>

#include <optional>

#include "paths/owned_paths.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
using orvane::Result;
using orvane::paths::build_result_location;
using orvane::paths::removable_inside;

// A root the program owns, a folder beside it, and links crossing between them.
struct Layout {
    // root is built from dir, and members are initialised in declaration order, so dir has to stay
    // first.
    ScratchDir dir;
    fs::path root = dir / "root";
    // Link targets are written before the links that name them, except none, which is never
    // created so that dangling really points nowhere.
    Layout() {
        write_file(root / "a/file", "a");
        write_file(dir / "outside/secret", "s");
        write_file(dir / "chosen/app_dist/old", "o");
        fs::create_directory_symlink(dir / "outside", root / "link-out");
        fs::create_directory_symlink(root / "a", dir / "link-in");
        fs::create_symlink(dir / "none", root / "dangling");
        fs::create_directory_symlink(dir / "chosen", dir / "link-chosen");
        fs::create_directory_symlink(dir / "outside", dir / "chosen/link_dist");
    }
};

TEST(OwnedPaths, OnlyWhatLiesStrictlyInsideTheRootMayBeRemoved) {
    Layout l;
    const fs::path& root = l.root;
    struct Case {
        std::string path;
        std::optional<fs::path> location;  // none: refused
    };
    // a/../../outside/secret climbs from a to root, then to the folder above, and ends beside the
    // root. not-yet passes although nothing is there because its parent exists, while missing/file
    // has no parent folder to resolve.
    const Case cases[] = {
        {(root / "a").string(), root / "a"},
        {(root / "a/").string(), root / "a"},
        {(root / "a/./file").string(), root / "a/file"},
        {(root / "link-out").string(), root / "link-out"},  // the link itself, never where it points
        {(root / "dangling").string(), root / "dangling"},
        {(l.dir / "link-in/file").string(), root / "a/file"},  // reached through a link from outside
        {(root / "not-yet").string(), root / "not-yet"},
        {root.string(), std::nullopt},
        {(root / "").string(), std::nullopt},
        {(root / "a/..").string(), std::nullopt},
        {(root / ".").string(), std::nullopt},
        {(l.dir / "outside").string(), std::nullopt},
        {(l.dir / "outside/secret").string(), std::nullopt},
        {(root / "../outside").string(), std::nullopt},
        {(root / "a/../../outside/secret").string(), std::nullopt},
        {(root / "link-out/secret").string(), std::nullopt},
        {(root / "link-out/..").string(), std::nullopt},
        {(l.dir / "link-in").string(), std::nullopt},
        {(root / "missing/file").string(), std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        // the system would act on the part before the NUL: another entry than the one named
        {(root / "a/file").string() + std::string("\0.bak", 5), std::nullopt},
        {(root / "a").string() + std::string("\0/x", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Result<fs::path> where = removable_inside(c.path, root);
        // Stops the test on a mismatch, so the dereferences below run only when both sides hold a
        // location.
        ASSERT_EQ(where.ok(), c.location.has_value()) << (where.ok() ? where->string() : where.error());
        if (where) EXPECT_EQ(*where, *c.location);
        else if (!c.path.empty()) EXPECT_EQ(where.error(), "拒绝删除程序临时目录以外的路径: " + c.path);
    }
    // The root itself arrives as a Result: a failed one refuses even a path that passes with a
    // good root.
    EXPECT_FALSE(removable_inside((root / "a").string(), orvane::fail("refused root")).ok());
    // Through a link to the root, the root's own inside is still its inside.
    fs::create_directory_symlink(root, l.dir / "root-link");
    EXPECT_TRUE(removable_inside((root / "a").string(), l.dir / "root-link").ok());
}

TEST(OwnedPaths, OnlyANamedBuildResultInsideAnExistingFolderMayBeReplaced) {
    Layout l;
    const fs::path chosen = l.dir / "chosen";
    struct Case {
        std::string target;
        std::optional<fs::path> location;
    };
    // new_dist need not exist, only its folder must; _dist is refused since no name stands before
    // the suffix. A trailing slash still names app_dist, but a trailing dot does not.
    const Case cases[] = {
        {(chosen / "app_dist").string(), chosen / "app_dist"},
        {(chosen / "app_dist/").string(), chosen / "app_dist"},
        {(chosen / "new_dist").string(), chosen / "new_dist"},
        {(l.dir / "link-chosen/app_dist").string(), chosen / "app_dist"},
        {(chosen / "link_dist").string(), chosen / "link_dist"},  // the link, not the folder it names
        {chosen.string(), std::nullopt},
        {(chosen / "_dist").string(), std::nullopt},
        {(chosen / "app_dist/..").string(), std::nullopt},
        {(chosen / "app_dist/.").string(), std::nullopt},
        {(chosen / "missing/app_dist").string(), std::nullopt},
        {(l.dir / "outside").string(), std::nullopt},
        {(l.dir / "outside/secret").string(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Result<fs::path> where = build_result_location(c.target);
        ASSERT_EQ(where.ok(), c.location.has_value()) << (where.ok() ? where->string() : where.error());
        if (where) EXPECT_EQ(*where, *c.location);
    }
}

}  // namespace
