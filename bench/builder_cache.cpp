// The build of a project as the export writes it (Vue, Element Plus, Vite
// with terser), through build_vue_project: a build whose node_modules comes
// from the cache against a bare `vite build` on a ready node_modules, and
// against the cold build that installs; then the cache restore against
// `cp -a` of the same node_modules tree. The cache-hit and bare builds
// alternate, as do the restores and the copies, which of each pair goes first
// turning round by round; medians are printed with their spread and the
// round-by-round ratios with theirs. npm stays offline: the
// packages come from npm's own cache, as in the main-road export test.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "commands/builder_cache.h"
#include "commands/builder_files.h"
#include "commands/builder_npm.h"
#include "process/child_process.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

constexpr int kRounds = 3;
constexpr int kCopyRounds = 7;

class DiscardEvents : public ipc::EventSink {
public:
    Status emit(std::string_view, const nlohmann::json&) override { return nullptr; }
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

void report(const char* label, const std::vector<double>& ours, const std::vector<double>& base) {
    std::printf("%s:\n  ", label);
    bench::print_spread("%.2f", ours);
    std::printf(" s against ");
    bench::print_spread("%.2f", base);
    std::printf(" s\n  ratio round by round ");
    bench::print_spread("%.2f", bench::ratios(ours, base));
    std::printf("\n");
}

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// The project's own files, without what a build or an install left there.
void copy_sources(const fs::path& project, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& item : fs::directory_iterator(project)) {
        const std::string name = item.path().filename().string();
        if (name == "node_modules" || name == "dist" || name == "package-lock.json") continue;
        fs::copy(item.path(), to / name, fs::copy_options::recursive);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path project = argc > 1 ? fs::path(argv[1]) : fs::path(ORVANE_SOURCE_DIR) / "bench/data/vue-app";
    std::string pattern = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    ::setenv("npm_config_offline", "true", 1);
    ::setenv("npm_config_audit", "false", 1);
    ::setenv("npm_config_fund", "false", 1);

    const commands::builder::BuildOptions options{std::nullopt, "production", true};
    const fs::path cache = dir / "cache";
    DiscardEvents events;
    const auto build = [&](const fs::path& folder, bool expect_hit) {
        QuietStdout quiet;
        Result<nlohmann::json> reply = nlohmann::json();
        const double took = seconds([&] {
            reply = commands::builder::build_vue_project(events, folder.string(), options, std::nullopt, cache);
        });
        if (!reply) give_up("build failed: " + reply.error());
        if (reply->at("usedNodeModulesCache").get<bool>() != expect_hit) give_up("unexpected cache use");
        return took;
    };

    const fs::path cold_project = dir / "cold";
    copy_sources(project, cold_project);
    const double cold = build(cold_project, false);

    std::vector<double> hits, bare;
    for (int round = 0; round < kRounds; ++round) {
        bench::in_turn(round, {[&] {
                                   const fs::path hit_project = dir / ("hit-" + std::to_string(round));
                                   copy_sources(project, hit_project);
                                   hits.push_back(build(hit_project, true));
                                   fs::remove_all(hit_project);
                               },
                               [&] {
                                   fs::remove_all(cold_project / "dist");
                                   bare.push_back(seconds([&] {
                                       const process::Outcome built =
                                           process::run({(cold_project / "node_modules/.bin/vite").string(),
                                                         {"build"},
                                                         cold_project,
                                                         {{"NODE_ENV", "production"}}},
                                                        [](std::string_view) {});
                                       if (!built.succeeded()) give_up("vite build failed");
                                   }));
                               }});
    }

    const fs::path node_modules = cold_project / "node_modules";
    const fs::path restored = dir / "restore";
    const fs::path copied = dir / "cp-copy";
    copy_sources(project, restored);
    std::vector<double> restores, copies;
    for (int round = 0; round < kCopyRounds; ++round) {
        QuietStdout quiet;
        bench::in_turn(round, {[&] {
                                   fs::remove_all(restored / "node_modules");
                                   restores.push_back(seconds(
                                       [&] { commands::builder::restore_node_modules_cache(cache, restored); }));
                                   if (!fs::is_directory(restored / "node_modules"))
                                       give_up("the cache entry was not restored");
                               },
                               [&] {
                                   fs::remove_all(copied);
                                   copies.push_back(seconds([&] {
                                       process::run({"cp", {"-a", node_modules.string(), copied.string()}, {}, {}},
                                                    [](std::string_view) {});
                                   }));
                               }});
    }

    report("build with a cache hit / bare vite build", hits, bare);
    std::printf("build with a cache hit / cold build (one cold build): %.2f s / %.2f s = %.2f\n", bench::median(hits),
                cold, bench::median(hits) / cold);
    report("cache restore / cp -a of node_modules", restores, copies);
    fs::remove_all(dir);
    return 0;
}
