// find_asset of the largest embedded file against `brotli -d` of the same
// stream, measured side by side in one run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "config/embedded.h"

using Clock = std::chrono::steady_clock;

int main() {
    const orvane::AssetEntry* largest = nullptr;
    for (const auto& e : orvane::kEmbeddedAssets.entries)
        if (!largest || e.data_len > largest->data_len) largest = &e;
    if (!largest) return 1;
    const std::string key(largest->key, largest->key_len);

    char tmpl[] = "/tmp/orvane-bench-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return 1;
    if (write(fd, largest->data, largest->data_len) != ssize_t(largest->data_len)) return 1;
    close(fd);

    constexpr int kRuns = 40;
    size_t bytes = 0;
    const auto a0 = Clock::now();
    for (int i = 0; i < kRuns; ++i) bytes += orvane::find_asset(orvane::kEmbeddedAssets, key)->size();
    const double lookup_ms = std::chrono::duration<double, std::milli>(Clock::now() - a0).count() / kRuns;

    const std::string cmd = std::string("brotli -d -c ") + tmpl + " > /dev/null";
    const auto b0 = Clock::now();
    for (int i = 0; i < kRuns; ++i)
        if (std::system(cmd.c_str()) != 0) return 1;
    const double cli_ms = std::chrono::duration<double, std::milli>(Clock::now() - b0).count() / kRuns;
    unlink(tmpl);

    std::printf("asset %s: %llu bytes stored, %zu bytes served\n", key.c_str(),
                static_cast<unsigned long long>(largest->data_len), bytes / kRuns);
    std::printf("find_asset %.3f ms, brotli -d %.3f ms, ratio %.2f\n", lookup_ms, cli_ms, lookup_ms / cli_ms);
    return 0;
}
