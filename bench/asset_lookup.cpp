// find_asset of the largest embedded file against two bare roads to the same bytes, measured in
// interleaved rounds: the brotli library decoding the stream in one call into a ready buffer,
// and the `brotli -d` tool started directly (posix_spawn, no shell) writing to /dev/null.
// Prints medians with quartiles, and the medians of the round-by-round ratios.
#include <brotli/decode.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "config/embedded.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double time_ms(const std::function<bool()>& run) {
    const auto t0 = Clock::now();
    if (!run()) {
        std::fprintf(stderr, "a run failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * q))];
}

void report(const char* label, const std::vector<double>& values) {
    std::printf("%-30s median %8.3f ms (quartiles %.3f–%.3f)\n", label, quantile(values, 0.5), quantile(values, 0.25),
                quantile(values, 0.75));
}

void report_ratio(const char* label, const std::vector<double>& ours, const std::vector<double>& base) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / base[i]);
    std::printf("%-30s ratio median %.2f (quartiles %.2f–%.2f)\n", label, quantile(ratios, 0.5), quantile(ratios, 0.25),
                quantile(ratios, 0.75));
}

bool run_tool(const char* file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("brotli"), const_cast<char*>("-d"), const_cast<char*>("-c"),
                    const_cast<char*>(file), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "brotli", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
    const orvane::AssetEntry* largest = nullptr;
    for (const auto& e : orvane::kEmbeddedAssets.entries)
        if (!largest || e.data_len > largest->data_len) largest = &e;
    if (!largest) return 1;
    const std::string key(largest->key, largest->key_len);
    const size_t served = orvane::find_asset(orvane::kEmbeddedAssets, key)->size();

    char tmpl[] = "/tmp/orvane-bench-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return 1;
    if (write(fd, largest->data, largest->data_len) != ssize_t(largest->data_len)) return 1;
    close(fd);

    constexpr int kRounds = 41;
    std::vector<uint8_t> buffer(served);
    std::vector<double> lookup, library, tool;
    for (int round = 0; round < kRounds; ++round) {
        lookup.push_back(time_ms([&] { return orvane::find_asset(orvane::kEmbeddedAssets, key)->size() == served; }));
        library.push_back(time_ms([&] {
            size_t size = buffer.size();
            return BrotliDecoderDecompress(largest->data_len, largest->data, &size, buffer.data()) ==
                       BROTLI_DECODER_RESULT_SUCCESS &&
                   size == served;
        }));
        tool.push_back(time_ms([&] { return run_tool(tmpl); }));
    }
    unlink(tmpl);

    std::printf("asset %s: %llu bytes stored, %zu bytes served; %d interleaved rounds\n", key.c_str(),
                static_cast<unsigned long long>(largest->data_len), served, kRounds);
    report("find_asset", lookup);
    report("brotli library, one call", library);
    report("brotli -d, started directly", tool);
    report_ratio("find_asset / library", lookup, library);
    report_ratio("find_asset / brotli -d", lookup, tool);
    return 0;
}
