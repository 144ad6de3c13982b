// find_asset of the largest embedded file against two bare roads to the same bytes, measured in
// interleaved rounds whose order turns: the brotli library decoding the stream in one call into a
// fresh buffer (allocated in the run, as find_asset's own answer is), and the `brotli -d` tool
// started directly (posix_spawn, no shell) writing to /dev/null. Prints medians with their spread,
// and the medians of the round-by-round ratios with theirs.
#include <brotli/decode.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "config/embedded.h"

// Takes the entry with the most stored bytes, asks find_asset once for its decoded size, and
// copies the stored stream to a temporary file so that the tool reads the same bytes as the
// library. A round adds one time to each of three vectors, so index i means the same round in all
// of them and a ratio pairs times taken close together. The two in-process sides must reproduce
// the decoded size; the tool is judged by its exit status.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// What run frees on its return, such as a local buffer, falls inside the measured time. A false
// result ends the program, so the medians hold successful runs only.
double time_ms(const std::function<bool()>& run) {
    const auto t0 = Clock::now();
    if (!run()) {
        std::fprintf(stderr, "a run failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void report(const char* label, const std::vector<double>& values) {
    std::printf("%-30s median ", label);
    bench::print_spread("%.3f", values);
    std::printf(" ms\n");
}

void report_ratio(const char* label, const std::vector<double>& ours, const std::vector<double>& base) {
    std::printf("%-30s ratio median ", label);
    bench::print_spread("%.2f", bench::ratios(ours, base));
    std::printf("\n");
}

bool run_tool(const char* file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // -c sends the decoded bytes to stdout, which the file action has put on /dev/null in the
    // child alone.
    char* argv[] = {const_cast<char*>("brotli"), const_cast<char*>("-d"), const_cast<char*>("-c"),
                    const_cast<char*>(file), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "brotli", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn call returns its error number. A failed exec may instead appear as exit status
    // 127, which the wait below rejects.
    if (spawned != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
    const orvane::AssetEntry* largest = nullptr;
    // The comparison is strict, so the first of equals stays: lengths 5, 9, 9 give the second
    // entry.
    for (const auto& e : orvane::kEmbeddedAssets.entries)
        if (!largest || e.data_len > largest->data_len) largest = &e;
    if (!largest) return 1;
    const std::string key(largest->key, largest->key_len);
    const size_t served = orvane::find_asset(orvane::kEmbeddedAssets, key)->size();

    // mkstemp replaces the X's in place, so this array then holds the path given to the tool and
    // to unlink.
    char tmpl[] = "/tmp/orvane-bench-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return 1;
    if (write(fd, largest->data, largest->data_len) != ssize_t(largest->data_len)) return 1;
    close(fd);

    // With 41 values the median is the sorted value at index 20, and the quartiles are those at 10
    // and 30.
    constexpr int kRounds = 41;
    std::vector<double> lookup, library, tool;
    for (int round = 0; round < kRounds; ++round) {
        bench::in_turn(
            round, {
                       [&] {
                           lookup.push_back(time_ms(
                               [&] { return orvane::find_asset(orvane::kEmbeddedAssets, key)->size() == served; }));
                       },
                       [&] {
                           library.push_back(time_ms([&] {
                               // Plain new[] leaves the bytes unset; make_unique would add the
                               // cost of zeroing them.
                               const std::unique_ptr<uint8_t[]> fresh(new uint8_t[served]);
                               // Capacity on the way in, decoded length on the way out, hence set
                               // anew for each run.
                               size_t size = served;
                               return BrotliDecoderDecompress(largest->data_len, largest->data, &size, fresh.get()) ==
                                          BROTLI_DECODER_RESULT_SUCCESS &&
                                      size == served;
                           }));
                       },
                       [&] { tool.push_back(time_ms([&] { return run_tool(tmpl); })); },
                   });
    }
    unlink(tmpl);

    std::printf("asset %s: %llu bytes stored, %zu bytes served; %d interleaved rounds\n", key.c_str(),
                static_cast<unsigned long long>(largest->data_len), served, kRounds);
    report("find_asset", lookup);
    report("brotli library, fresh buffer", library);
    report("brotli -d, started directly", tool);
    report_ratio("find_asset / library", lookup, library);
    report_ratio("find_asset / brotli -d", lookup, tool);
    return 0;
}
