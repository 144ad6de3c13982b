// Two ratios measured in one run: a build whose node_modules comes from the
// cache against a cold build of the same project, and the cache restore
// against `cp -a` of the same node_modules tree.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "commands/builder_cache.h"
#include "commands/builder_files.h"
#include "commands/builder_npm.h"
#include "process/child_process.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

class DiscardEvents : public ipc::EventSink {
public:
    void emit(std::string_view, const nlohmann::json&) override {}
};

// The command bodies print a line per step; keep them off the report.
class QuietStdout {
public:
    QuietStdout() : saved_(::dup(1)) {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

bool run_quietly(const process::Command& command) {
    return process::run(command, [](std::string_view) {}).succeeded();
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path tree = argc > 1 ? fs::path(argv[1]) : fs::path(ORVANE_SOURCE_DIR) / "ui/node_modules";
    std::string pattern = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    ::setenv("npm_config_cache", (dir / "npm-cache").c_str(), 1);
    ::setenv("npm_config_offline", "true", 1);
    ::setenv("npm_config_audit", "false", 1);
    ::setenv("npm_config_fund", "false", 1);

    if (!run_quietly({"npm", {"pack", ORVANE_SOURCE_DIR "/native/tests/data/builder/dist-tool", "--pack-destination",
                              dir.string()}, dir, {}})) {
        std::fprintf(stderr, "npm pack failed\n");
        return 1;
    }
    const std::string package = R"({"name":"bench","version":"1.0.0","scripts":{"build":"make-dist"},)"
                                R"("devDependencies":{"dist-tool":"file:../dist-tool-1.0.0.tgz"}})";
    const commands::builder::BuildOptions options{std::nullopt, "production", true};
    DiscardEvents events;
    const auto build = [&](const char* name) {
        write_text(dir / name / "package.json", package);
        QuietStdout quiet;
        return seconds([&] {
            commands::builder::build_vue_project(events, (dir / name).string(), options, std::nullopt,
                                                 dir / "cache-a");
        });
    };
    const double cold = build("cold");
    const double hit = build("hit");

    // The tree filed as a usable entry of a project's fingerprint.
    const std::string tree_package = R"({"dependencies":{"tree":"1"}})";
    write_text(dir / "restore/package.json", tree_package);
    double restore = 0, cp = 0;
    {
        QuietStdout quiet;
        const std::uint64_t fingerprint = commands::builder::dependency_fingerprint(tree_package).value();
        const fs::path entry = dir / "cache-b" / ("node_modules_" + std::to_string(fingerprint));
        if (!commands::builder::copy_dir_recursive(tree, entry).ok()) return 1;
        write_text(entry / "package-lock.json", "{}");
        restore = seconds([&] { commands::builder::restore_node_modules_cache(dir / "cache-b", dir / "restore"); });
        cp = seconds([&] { run_quietly({"cp", {"-a", tree.string(), (dir / "cp-copy").string()}, {}, {}}); });
    }
    std::printf("build with a cache hit / cold build:      %.3f s / %.3f s = %.2f\n", hit, cold, hit / cold);
    std::printf("cache restore / cp -a of %s: %.3f s / %.3f s = %.2f\n", tree.filename().c_str(), restore, cp,
                restore / cp);
    fs::remove_all(dir);
    return 0;
}
