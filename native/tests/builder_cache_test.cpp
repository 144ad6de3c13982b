/*
 * Checks the fingerprint taken from a package.json and the node_modules cache that is keyed by it.
 * The dependency lists are turned into one normalised text and hashed, so manifests that differ
 * only in layout or in other members share a cache entry. The cache tests build small project
 * folders with a make-believe install, save them, and look at the entry or restore it into another
 * project. An entry is usable only if it holds a package-lock.json.
 */
#include <thread>

#include <gtest/gtest.h>

#include "builder_support.h"
#include "commands/builder_cache.h"
#include "commands/builder_files.h"

namespace orvane::commands::builder {
namespace {

namespace fs = std::filesystem;

// The text is checked first, then the hash of that text. The fixed numbers also pin the hash
// function: if it changed, entries already in a cache would no longer be found.
TEST(DependencyFingerprint, MatchesTheKnownVectorsAndIgnoresLayout) {
    struct Case {
        const char* what;
        std::string package;
        std::string input;
        std::optional<std::uint64_t> fingerprint;
    };
    // Each dependency is written as name, colon and compact JSON value, with no separator between
    // them and `dev-` before names from the second list. Names sort by byte value, so `Zed` comes
    // before `axios`, and the keys of a nested object are sorted too. A list that is not an object
    // adds nothing.
    const Case cases[] = {
        {"no dependency lists", R"({"name":"x","scripts":{"build":"vite build"}})", "", 3476900567878811119ULL},
        {"one of each", R"({"dependencies":{"vue":"^3.4.0"},"devDependencies":{"vite":"^5.0.0"}})",
         R"(vue:"^3.4.0"dev-vite:"^5.0.0")", 8304321666848225599ULL},
        {"re-indented and reordered",
         "{\n  \"devDependencies\": {\n    \"vite\": \"^5.0.0\"\n  },\n  \"name\": \"other\",\n"
         "  \"dependencies\": {  \"vue\" : \"^3.4.0\" }\n}\n",
         R"(vue:"^3.4.0"dev-vite:"^5.0.0")", 8304321666848225599ULL},
        {"members sorted by name", R"({"dependencies":{"vue":"3","axios":"1","Zed":"2"}})",
         R"(Zed:"2"axios:"1"vue:"3")", std::nullopt},
        {"duplicate names: the last wins", R"({"dependencies":{"a":"1","a":"2"}})", R"(a:"2")", std::nullopt},
        {"a name in both lists", R"({"dependencies":{"a":"1"},"devDependencies":{"a":"1"}})", R"(a:"1"dev-a:"1")",
         std::nullopt},
        {"lists that are not objects", R"({"dependencies":"vue","devDependencies":["vite"]})", "", std::nullopt},
        {"null list", R"({"dependencies":null})", "", std::nullopt},
        {"not an object at all", R"(["dependencies"])", "", std::nullopt},
        {"values written compactly, non-ASCII kept", R"({"dependencies":{"x":{"b":[1, 2],"a":"é\"q"}}})",
         R"(x:{"a":"é\"q","b":[1,2]})", std::nullopt},
    };
    for (const Case& c : cases) {
        const nlohmann::json package = nlohmann::json::parse(c.package);
        EXPECT_EQ(fingerprint_input(package), c.input) << c.what;
        // Takes the raw text and parses it itself, so this covers parsing and hashing together.
        Result<std::uint64_t> fingerprint = dependency_fingerprint(c.package);
        ASSERT_TRUE(fingerprint.ok()) << c.what;
        EXPECT_EQ(*fingerprint, text_hash(c.input)) << c.what;
        if (c.fingerprint) EXPECT_EQ(*fingerprint, *c.fingerprint) << c.what;
    }
}

TEST(DependencyFingerprint, RefusesTextThatIsNotJson) {
    // The JSON library skips a leading byte order mark, so refusing the first text is a rule of
    // dependency_fingerprint and not of the parser.
    for (const std::string text : {std::string("\xEF\xBB\xBF{}"), std::string("{"), std::string("")}) {
        Result<std::uint64_t> fingerprint = dependency_fingerprint(text);
        ASSERT_FALSE(fingerprint.ok()) << text;
        EXPECT_TRUE(fingerprint.error().starts_with("解析package.json失败: ")) << fingerprint.error();
    }
}

// Valid only for a manifest that parses; one that does not is filed under the hash of its whole
// text.
std::string entry_name_of(std::string_view package) {
    return "node_modules_" + std::to_string(dependency_fingerprint(package).value());
}

// A project folder with a package.json and an installed node_modules.
struct Project {
    // Projects made with the default manifest share one fingerprint, which the tests rely on to
    // reach the same entry.
    explicit Project(const fs::path& root, const std::string& package = R"({"dependencies":{"a":"1"}})") : path(root) {
        write_file(path / "package.json", package);
    }
    void install() const {
        write_file(path / "node_modules/tool/lib/run.js", "module.exports = 1;\n");
        write_file(path / "node_modules/tool/bin/cli.js", "require('../lib/run.js');\n");
        fs::create_directories(path / "node_modules/.bin");
        // The target is relative to the link's own folder: from node_modules/.bin it leads to
        // node_modules/tool/bin/cli.js. That keeps it valid wherever the whole tree is copied.
        fs::create_symlink("../tool/bin/cli.js", path / "node_modules/.bin/tool");
        // Lies beside node_modules, as npm leaves it, so saving has to pick it up separately.
        write_file(path / "package-lock.json", "{\"lockfileVersion\":3}");
    }
    fs::path path;
};

// A missing folder gives an empty list, the same as an empty one; a test that needs to tell them
// apart checks for existence.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NodeModulesCache, SavesAndRestoresWithLinksKeptAsLinks) {
    ScratchDir dir;
    const fs::path cache = dir / "cache";
    Project first(dir / "first");
    first.install();
    save_node_modules_cache(cache, first.path);

    const std::string entry = entry_name_of(R"({"dependencies":{"a":"1"}})");
    EXPECT_EQ(names_in(cache), (std::vector<std::string>{entry}));
    // The entry holds the contents of node_modules directly, with no folder of that name in
    // between.
    EXPECT_TRUE(fs::is_symlink(cache / entry / ".bin/tool"));
    EXPECT_EQ(read_file(cache / entry / "package-lock.json"), "{\"lockfileVersion\":3}");

    // Laid out differently and with an extra member, yet its fingerprint is the same. It is never
    // installed, so whatever it has afterwards came from the cache.
    Project second(dir / "second", "{\n  \"dependencies\": { \"a\": \"1\" },\n  \"name\": \"second\"\n}");
    ASSERT_TRUE(restore_node_modules_cache(cache, second.path));
    const fs::path link = second.path / "node_modules/.bin/tool";
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../tool/bin/cli.js");
    // The link text alone could still resolve elsewhere; this shows that it ends in the second
    // project's own files and not in the cache.
    EXPECT_EQ(fs::canonical(link), fs::canonical(second.path / "node_modules/tool/bin/cli.js"));
    // The lock file arrives inside node_modules along with the entry and is also put back beside
    // package.json.
    EXPECT_TRUE(fs::exists(second.path / "node_modules/package-lock.json"));
    EXPECT_EQ(read_file(second.path / "package-lock.json"), "{\"lockfileVersion\":3}");
}

TEST(NodeModulesCache, RestoresNothingFromAnEntryWithoutItsLockFile) {
    ScratchDir dir;
    const fs::path cache = dir / "cache";
    Project project(dir / "p");
    const std::string entry = entry_name_of(R"({"dependencies":{"a":"1"}})");
    // Built by hand under the right name, so the missing lock file is the only reason to reject
    // it.
    write_file(cache / entry / "tool/index.js", "");
    EXPECT_FALSE(restore_node_modules_cache(cache, project.path));
    EXPECT_FALSE(fs::exists(project.path / "node_modules"));

    // An entry that exists is never written again, usable or not.
    project.install();
    save_node_modules_cache(cache, project.path);
    EXPECT_FALSE(fs::exists(cache / entry / "package-lock.json"));
}

TEST(NodeModulesCache, FilesAnUnparsableManifestUnderTheHashOfItsText) {
    ScratchDir dir;
    // The byte order mark makes the fingerprint fail, and it is part of the text that is hashed
    // instead.
    const std::string text = "\xEF\xBB\xBF{\"dependencies\":{}}";
    Project project(dir / "p", text);
    project.install();
    save_node_modules_cache(dir / "cache", project.path);
    EXPECT_EQ(names_in(dir / "cache"), (std::vector<std::string>{"node_modules_" + std::to_string(text_hash(text))}));
}

TEST(NodeModulesCache, SavesNothingWithoutNodeModulesOrAReadableManifest) {
    ScratchDir dir;
    Project bare(dir / "bare");
    save_node_modules_cache(dir / "cache", bare.path);
    EXPECT_EQ(names_in(dir / "cache"), std::vector<std::string>{});
    const fs::path no_manifest = dir / "none";
    // Made without Project, whose constructor would write the manifest that has to be missing
    // here.
    fs::create_directories(no_manifest / "node_modules");
    save_node_modules_cache(dir / "other-cache", no_manifest);
    EXPECT_FALSE(fs::exists(dir / "other-cache"));
}

// The four projects have equal manifests and so compete for one entry. The 200 extra files
// lengthen each copy, so that the saves are likely to overlap.
TEST(NodeModulesCache, SimultaneousSavesLeaveOneCompleteEntry) {
    ScratchDir dir;
    const fs::path cache = dir / "cache";
    std::vector<Project> projects;
    for (int i = 0; i < 4; ++i) {
        projects.emplace_back(dir / ("p" + std::to_string(i)));
        projects.back().install();
        for (int f = 0; f < 200; ++f) write_file(projects.back().path / "node_modules/many" / std::to_string(f), "x");
    }
    std::vector<std::thread> savers;
    // The threads refer to elements of `projects`, so the vector is filled completely before the
    // first one starts and must not grow until they are joined.
    for (const Project& p : projects) savers.emplace_back([&] { save_node_modules_cache(cache, p.path); });
    for (std::thread& t : savers) t.join();

    const std::vector<std::string> names = names_in(cache);
    // One name means no second entry and no leftover temporary folder either.
    ASSERT_EQ(names.size(), 1u) << ::testing::PrintToString(names);
    EXPECT_EQ(names_in(cache / names[0] / "many").size(), 200u);
    EXPECT_TRUE(fs::exists(cache / names[0] / "package-lock.json"));
}

}  // namespace
}  // namespace orvane::commands::builder
