// extract_zip against `bsdtar -xf` on the same archive (about 100 MB of
// entries, made here), each in a child process so that the peak memory of
// each is measured apart; prints times, peak memory and their ratios.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "commands/zip_extract.h"

namespace fs = std::filesystem;

struct Run {
    double seconds;
    long peak_kib;
};

template <class Child>
Run measure(Child child) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(child());
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a run failed\n");
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

int main() {
    std::string pattern = (fs::temp_directory_path() / "orvane-bench-zip-XXXXXX").string();
    const fs::path work = ::mkdtemp(pattern.data());
    const fs::path tree = work / "tree";
    // Half text-like, half random: 100 files of 1 MB in ten folders.
    std::mt19937 random(7);
    for (int i = 0; i < 100; ++i) {
        fs::create_directories(tree / ("d" + std::to_string(i % 10)));
        std::string data(1 << 20, ' ');
        for (size_t j = 0; j < data.size(); ++j) data[j] = i % 2 ? char(random()) : char('a' + (j * 7 + i) % 26);
        std::ofstream(tree / ("d" + std::to_string(i % 10)) / ("f" + std::to_string(i) + ".bin"), std::ios::binary)
            << data;
    }
    const fs::path archive = work / "big.zip";
    const std::string zip_cmd = "cd '" + tree.string() + "' && zip -q -r '" + archive.string() + "' .";
    if (std::system(zip_cmd.c_str()) != 0) return 1;

    const Run ours = measure([&] {
        return orvane::commands::extract_zip_archive(archive.string(), (work / "ours").string()).ok() ? 0 : 1;
    });
    const Run baseline = measure([&] {
        fs::create_directories(work / "bsdtar");
        ::execlp("bsdtar", "bsdtar", "-xf", archive.c_str(), "-C", (work / "bsdtar").c_str(), nullptr);
        return 127;
    });
    std::printf("extract_zip %.3f s, peak %ld KiB; bsdtar -xf %.3f s, peak %ld KiB; time ratio %.2f, memory ratio %.2f\n",
                ours.seconds, ours.peak_kib, baseline.seconds, baseline.peak_kib, ours.seconds / baseline.seconds,
                double(ours.peak_kib) / double(baseline.peak_kib));
    fs::remove_all(work);
    return 0;
}
