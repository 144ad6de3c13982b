// Any archive either unpacks or fails with a text, and nothing ever
// appears outside the target folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/zip_extract.h"

namespace {

namespace fs = std::filesystem;

// Writes each input to the same archive path, unpacks it two levels down in a temporary folder
// made once per process, and aborts if an unexpected name stands at either level above the target.
const fs::path& workspace() {
    static const fs::path base = [] {
        std::string pattern = (fs::temp_directory_path() / "orvane-zip-fuzz-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()));
    }();
    return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path archive = workspace() / "in.zip";
    const fs::path outer = workspace() / "out";
    const fs::path target = outer / "target";
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    (void)orvane::commands::extract_zip_archive(archive.string(), target.string());

    // An entry climbing one level out of target would land in outer, and one climbing two would
    // land here.
    for (const auto& e : fs::directory_iterator(workspace())) {
        if (e.path() != archive && e.path() != outer) std::abort();
    }
    if (fs::exists(outer)) {
        for (const auto& e : fs::directory_iterator(outer)) {
            if (e.path() != target) std::abort();
        }
    }
    // Clears the unpacked files so that the next input starts without them.
    fs::remove_all(outer);
    return 0;
}
