// extract_zip against `bsdtar -xf` on the same archives, made here: one
// deflated entry of 200 MB, one stored entry of 100 MB, and an archive laid
// out like an export: 6,000 files, about 100 MB with its assets. Each run is a child process
// of its own, so that its peak memory is measured apart; the runs of the two
// alternate, and which goes first turns round by round. Prints the medians of
// time and peak memory, and the median of the round-by-round time ratios,
// each with its spread.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_stats.h"
#include "commands/zip_extract.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 9;

struct Run {
    double seconds;
    long peak_kib;
};

Run measure(const std::function<int()>& child) {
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

// Text-like bytes: words from a small vocabulary, so that deflate has real
// work to do, as it has with sources.
void write_text(const fs::path& file, size_t size, std::mt19937& random) {
    static const char* const words[] = {"const ",  "return ",    "props", ".value", " = ",       "{\n",
                                        "}\n",     "el-button ", "style", ": ",     "'100%'",    ", ",
                                        "import ", "from ",      "\n",    "div",    "<template>"};
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::string chunk;
    for (size_t written = 0; written < size; written += chunk.size()) {
        chunk.clear();
        while (chunk.size() < std::min<size_t>(1 << 16, size - written)) chunk += words[random() % std::size(words)];
        chunk.resize(std::min<size_t>(chunk.size(), size - written));
        out << chunk;
    }
}

void write_random(const fs::path& file, size_t size, std::mt19937& random) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::string chunk(1 << 16, '\0');
    for (size_t written = 0; written < size; written += chunk.size()) {
        for (char& c : chunk) c = char(random());
        out.write(chunk.data(), std::streamsize(std::min(chunk.size(), size - written)));
    }
}

// An export's shape: views, a component library of many small folders, configuration files,
// and the assets a real export carries (images and fonts, already compressed): 6,000 files,
// about 100 MB.
constexpr int kExportFiles = 6000;
constexpr int kExportAssets = 600;

void write_export_tree(const fs::path& tree, std::mt19937& random) {
    write_text(tree / "package.json", 600, random);
    write_text(tree / "vite.config.js", 900, random);
    for (int i = 0; i < kExportAssets; ++i)
        write_random(tree / "public/assets" / ("image" + std::to_string(i) + ".png"), 60000 + random() % 140000,
                     random);
    for (int i = 0; i < kExportFiles - kExportAssets - 2; ++i) {
        const fs::path folder = i < 400 ? tree / "src/views" / ("group" + std::to_string(i % 8))
                                        : tree / "src/components/library" / ("kind" + std::to_string(i % 12)) /
                                              ("folder" + std::to_string(i / 4));
        const char* names[] = {"index.vue", "editor.vue", "config.js", "README.md"};
        const fs::path file = folder / (i < 400 ? "Page" + std::to_string(i) + ".vue" : names[i % 4]);
        write_text(file, 500 + random() % 6000, random);
    }
}

// Files and bytes below a folder.
std::pair<size_t, std::uintmax_t> tree_size(const fs::path& tree) {
    size_t files = 0;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tree))
        if (entry.is_regular_file()) {
            ++files;
            bytes += entry.file_size();
        }
    return {files, bytes};
}

bool zip_tree(const fs::path& tree, const fs::path& archive, const char* level) {
    const std::string command = "cd '" + tree.string() + "' && zip -q -r " + level + " '" + archive.string() + "' .";
    return std::system(command.c_str()) == 0;
}

void compare(const char* label, const fs::path& archive, const fs::path& work) {
    std::vector<double> ours_time, bsdtar_time, ours_peak, bsdtar_peak;
    const fs::path ours = work / "ours";
    const fs::path theirs = work / "bsdtar";
    for (int round = 0; round < kRounds; ++round) {
        bench::in_turn(
            round, {[&] {
                        const Run a = measure([&] {
                            return orvane::commands::extract_zip_archive(archive.string(), ours.string()).ok() ? 0 : 1;
                        });
                        ours_time.push_back(a.seconds);
                        ours_peak.push_back(double(a.peak_kib));
                        fs::remove_all(ours);
                    },
                    [&] {
                        const Run b = measure([&] {
                            fs::create_directories(theirs);
                            ::execlp("bsdtar", "bsdtar", "-xf", archive.c_str(), "-C", theirs.c_str(), nullptr);
                            return 127;
                        });
                        bsdtar_time.push_back(b.seconds);
                        bsdtar_peak.push_back(double(b.peak_kib));
                        fs::remove_all(theirs);
                    }});
    }
    std::printf("%s, %d rounds:\n  extract_zip ", label, kRounds);
    bench::print_spread("%.3f", ours_time);
    std::printf(" s, peak ");
    bench::print_spread("%.0f", ours_peak);
    std::printf(" KiB\n  bsdtar -xf  ");
    bench::print_spread("%.3f", bsdtar_time);
    std::printf(" s, peak ");
    bench::print_spread("%.0f", bsdtar_peak);
    std::printf(" KiB\n  time ratio round by round ");
    bench::print_spread("%.2f", bench::ratios(ours_time, bsdtar_time));
    std::printf(", peak difference %+.0f KiB\n", bench::median(ours_peak) - bench::median(bsdtar_peak));
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "orvane-bench-zip-XXXXXX").string();
    const fs::path work = ::mkdtemp(pattern.data());
    std::mt19937 random(7);

    write_text(work / "deflated/large.js", 200u << 20, random);
    write_random(work / "stored/large.bin", 100u << 20, random);
    write_export_tree(work / "export", random);
    const auto [export_files, export_bytes] = tree_size(work / "export");
    std::printf("export-like tree: %zu files, %.1f MB\n", export_files, double(export_bytes) / 1e6);
    const fs::path deflated = work / "deflated.zip", stored = work / "stored.zip", exported = work / "export.zip";
    if (!zip_tree(work / "deflated", deflated, "-6") || !zip_tree(work / "stored", stored, "-0") ||
        !zip_tree(work / "export", exported, "-9"))
        return 1;
    for (const char* tree : {"deflated", "stored", "export"}) fs::remove_all(work / tree);

    compare("one deflated entry of 200 MB", deflated, work);
    compare("one stored entry of 100 MB", stored, work);
    compare("export-like archive of 6,000 files, about 100 MB", exported, work);
    fs::remove_all(work);
    return 0;
}
