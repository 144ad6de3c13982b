/*
 * Copies, measures and removes folder trees and reads text files, reporting file system failures
 * as values rather than exceptions. Whether links are followed differs on purpose: path_exists and
 * dir_size look through them, while copying and removing act on the link itself. The tree walks
 * recurse and stop at the first folder that cannot be listed. A copy that stops midway leaves what
 * it has already written, so callers that need all or nothing must clean up themselves.
 */
#include "commands/builder_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "common/os_error.h"
#include "common/utf8.h"

namespace orvane::commands::builder {
namespace fs = std::filesystem;
namespace {

Error os_failure(const std::error_code& ec) { return fail(os_error_text(ec)); }

using FolderId = std::pair<dev_t, ino_t>;

// `seen` holds device and inode of the folders already entered, since one folder can be reached by
// several paths. With a 100-byte file and a link back to the folder itself, the link's target is
// already in the set and adds 0, so the total is 100.
Result<std::uint64_t> measure(const fs::path& folder, std::set<FolderId>& seen) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second) return std::uint64_t{0};
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return os_failure(ec);
    std::uint64_t total = 0;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return os_failure(ec);
        const fs::directory_entry& item = *it;
        if (item.is_directory(ec)) {
            Result<std::uint64_t> below = measure(item.path(), seen);
            if (!below) return below;
            total += *below;
        } else {
            struct stat own;
            // lstat gives a link's own size, not its target's, and an item that has vanished
            // meanwhile is passed over.
            if (::lstat(item.path().c_str(), &own) == 0) total += std::uint64_t(own.st_size);
        }
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops and its error
    // is seen only here.
    if (ec) return os_failure(ec);
    return total;
}

// Recreates the link with its stored text unchanged, so a relative one resolves from its new
// place. An existing file or link at the target is replaced; an existing folder stays and makes
// create_symlink fail.
std::error_code copy_link(const fs::path& link, const fs::path& target) {
    std::error_code ec;
    const fs::path destination = fs::read_symlink(link, ec);
    if (ec) return ec;
    const fs::file_status existing = fs::symlink_status(target, ec);
    if (fs::exists(existing) && !fs::is_directory(existing)) {
        fs::remove(target, ec);
        if (ec) return ec;
    }
    // Asking about a missing target may leave "not found" in ec, which is the normal case here.
    ec.clear();
    fs::create_symlink(destination, target, ec);
    return ec;
}

}  // namespace

bool path_exists(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// `below` is the path relative to the top of the copy and is empty for the top itself, which is
// therefore not put to the judge. A folder is judged on entry to its own call, before it is
// created.
Status copy_below(const fs::path& source, const fs::path& target, const fs::path& below, const PlaceJudge& judge) {
    if (judge && !below.empty())
        if (Status admitted = judge(below); !admitted) return admitted;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(target, ec))) {
        fs::create_directories(target, ec);
        if (ec) return os_failure(ec);
    }
    fs::directory_iterator it(source, ec);
    if (ec) return os_failure(ec);
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return os_failure(ec);
        const fs::directory_entry& item = *it;
        const fs::path item_below = below / item.path().filename();
        const fs::path item_target = target / item.path().filename();
        const fs::file_status own = item.symlink_status(ec);
        if (ec) return os_failure(ec);
        if (fs::is_directory(own) && !fs::is_symlink(own)) {
            Status copied = copy_below(item.path(), item_target, item_below, judge);
            if (!copied) return copied;
            continue;
        }
        if (judge)
            if (Status admitted = judge(item_below); !admitted) return admitted;
        if (fs::is_symlink(own)) {
            ec = copy_link(item.path(), item_target);
        } else {
            fs::copy_file(item.path(), item_target, fs::copy_options::overwrite_existing, ec);
        }
        if (ec) return os_failure(ec);
    }
    if (ec) return os_failure(ec);
    return nullptr;
}

}  // namespace

Status copy_dir_recursive(const fs::path& source, const fs::path& target, const PlaceJudge& judge) {
    if (!path_exists(source)) return fail("源目录不存在: " + lossy_utf8(source.native()));
    return copy_below(source, target, fs::path(), judge);
}

Result<std::uint64_t> dir_size(const fs::path& folder) {
    std::set<FolderId> seen;
    return measure(folder, seen);
}

// A missing path is reported as an error too, not as already removed.
std::error_code remove_folder_tree(const fs::path& path) {
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(path, ec);
    if (ec) return ec;
    if (fs::is_symlink(own)) {
        fs::remove(path, ec);
        return ec;
    }
    if (!fs::is_directory(own)) return std::error_code(ENOTDIR, std::system_category());
    fs::remove_all(path, ec);
    return ec;
}

// Binary mode keeps the bytes as they are, including a byte-order mark.
Result<std::string> read_utf8_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(os_error_text(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(os_error_text(errno));
    if (!is_valid_utf8(bytes)) return fail("stream did not contain valid UTF-8");
    return bytes;
}

}  // namespace orvane::commands::builder
