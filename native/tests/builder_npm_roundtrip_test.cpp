/*
 * Builds two projects with the same manifest, one after the other, using the real npm and one
 * shared modules cache. The first build has to install and fill the cache; the second has to
 * report that it used the cache and still produce the same page.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "builder_support.h"
#include "commands/builder_npm.h"
#include "process/child_process.h"

namespace orvane::commands::builder {
namespace {

namespace fs = std::filesystem;
using testing::RecordingSink;

// The real npm, kept offline: the only dependency is a local tarball.
TEST(NpmRoundTrip, SecondBuildRestoresFromTheCacheAndStillBuilds) {
    ScratchDir dir;
    // Set in the test's own environment, which the npm processes inherit. A cache folder in the
    // scratch directory keeps the user's npm cache out of it.
    for (const auto& [key, value] : {std::pair{"npm_config_cache", (dir / "npm-cache").string()},
                                     {"npm_config_offline", std::string("true")},
                                     {"npm_config_audit", std::string("false")},
                                     {"npm_config_fund", std::string("false")},
                                     {"npm_config_update_notifier", std::string("false")}})
        ::setenv(key, value.c_str(), 1);
    // Leaves dist-tool-1.0.0.tgz in the scratch folder.
    const process::Outcome packed =
        process::run({"npm",
                      {"pack", ORVANE_TEST_DATA "/builder/dist-tool", "--pack-destination", dir.path().string()},
                      dir.path(),
                      {}},
                     [](std::string_view) {});
    ASSERT_TRUE(packed.succeeded()) << packed.start_error << " exit " << packed.exit_code;

    // The path is relative to the project, so both projects reach the same tarball with identical
    // text and therefore share a fingerprint.
    const std::string package = R"({"name":"roundtrip","version":"1.0.0","scripts":{"build":"make-dist"},)"
                                R"("devDependencies":{"dist-tool":"file:../dist-tool-1.0.0.tgz"}})";
    const BuildOptions options{std::nullopt, "production", true};
    const fs::path cache = dir / "modules-cache";
    // The order matters: `second` finds a cache entry only because `first` was built before it.
    for (const char* name : {"first", "second"}) {
        write_file(dir / name / "package.json", package);
        RecordingSink sink;
        Result<nlohmann::json> reply = build_vue_project(sink, (dir / name).string(), options, std::nullopt, cache);
        ASSERT_TRUE(reply.ok()) << name << ": " << reply.error() << "\n" << ::testing::PrintToString(sink.build_log());
        EXPECT_EQ(reply->at("usedNodeModulesCache").get<bool>(), std::string(name) == "second");
        EXPECT_EQ(read_file(dir / name / "dist/index.html"), "<p>production</p>\n");
        // The build script calls make-dist by name, which npm finds through this link, so it has
        // to survive the cache too.
        EXPECT_TRUE(fs::is_symlink(dir / name / "node_modules/.bin/make-dist"));
    }
}

}  // namespace
}  // namespace orvane::commands::builder
