#include "commands/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "commands/random_name.h"
#include "common/os_error.h"
#include "common/utf8.h"
#include "paths/owned_paths.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;

Error errno_failure() { return fail(os_error_text(errno)); }

constexpr std::size_t kTempSuffixLength = 8;
constexpr std::string_view kTempExtension = ".tmp";
// As many links in a row as the system itself follows before it gives up.
constexpr int kMostLinkHops = 40;

fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

bool is_temp_name_of(const std::string& name, const std::string& file_name, std::string_view extension) {
    const std::string head = "." + file_name + ".";
    if (name.size() != head.size() + kTempSuffixLength + extension.size() || !name.starts_with(head) ||
        !name.ends_with(extension))
        return false;
    for (size_t i = head.size(); i < head.size() + kTempSuffixLength; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// The descriptor's file really lies strictly below `folder` (resolved).
// Judged on what was opened, so a link changed after the check cannot slip
// another file in. A file of several names (a hard link) or a folder that is
// itself a link would make what lies elsewhere count as inside.
bool opened_inside(int fd, const struct stat& st, const fs::path& folder) {
    if (st.st_nlink > 1) return false;
    std::string named = folder.lexically_normal().native();
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    struct stat own {};
    if (::lstat(named.c_str(), &own) != 0 || S_ISLNK(own.st_mode)) return false;
    std::error_code ec;
    const fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec) return false;
    const fs::path real_folder = fs::canonical(folder, ec);
    return !ec && opened != real_folder && paths::is_within(opened, real_folder);
}

Error not_regular(const fs::path& file) { return fail(std::string(kNotRegularFileText) + lossy_utf8(file.native())); }

// `fd` is open on a regular file.
Result<std::string> read_opened_file(int fd, const fs::path& file, const std::optional<fs::path>& within) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno_failure();
    if (within && !opened_inside(fd, st, *within))
        return fail(std::string(kOutsideFolderText) + lossy_utf8(file.native()));
    const auto too_large = [&] { return fail(std::string(kTooLargeText) + lossy_utf8(file.native())); };
    if (std::uint64_t(st.st_size) > kLargestReadBytes) return too_large();
    std::string out;
    out.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_failure();
        }
        // a file that grows while it is read is held to the same limit
        if (out.size() + size_t(n) > kLargestReadBytes) return too_large();
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

}  // namespace

fs::path unique_name_beside(const fs::path& file, std::string_view extension) {
    return folder_of(file) /
           ("." + file.filename().string() + "." + random_alphanumeric(kTempSuffixLength) + std::string(extension));
}

void remove_abandoned_beside(const fs::path& file, std::string_view extension) {
    std::error_code ec;
    const std::string file_name = file.filename().string();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_of(file), ec)) {
        const std::string name = entry.path().filename().string();
        if (!is_temp_name_of(name, file_name, extension)) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.path().c_str());
        ::close(fd);
    }
}

Result<fs::path> link_target(const fs::path& file) {
    fs::path at = file;
    for (int hop = 0; hop < kMostLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::error_code ec;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) return fail(os_error_text(ec));
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return fail(os_error_text(ELOOP));
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

Status create_parent_folders(const fs::path& file) {
    const fs::path parent = file.parent_path();
    if (parent.empty()) return nullptr;
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return fail(os_error_text(ec));
    return nullptr;
}

Status write_whole_file(const fs::path& file, std::string_view data, bool no_follow) {
    // Without blocking, and only into a regular file: a FIFO nobody reads must not hold the thread.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (no_follow ? O_NOFOLLOW : 0);
    const int fd = ::open(file.c_str(), flags, 0666);
    if (fd < 0) return errno_failure();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return not_regular(file);
    }
    if (!write_all(fd, data)) {
        const Error e = errno_failure();
        ::close(fd);
        return e;
    }
    if (::close(fd) != 0) return errno_failure();
    return nullptr;
}

Status replace_file_atomically(const fs::path& named, std::string_view data) {
    const Result<fs::path> target = link_target(named);
    if (!target) return fail(target.error());
    const fs::path& file = *target;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = unique_name_beside(file, kTempExtension);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return errno_failure();
    ::flock(fd, LOCK_EX);

    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    // the descriptor, and with it the lock, is kept until the rename is done
    const bool written = write_all(fd, data) && ::fsync(fd) == 0;
    const int write_error = errno;
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        const int code = written ? errno : write_error;
        ::unlink(temp.c_str());
        ::close(fd);
        return fail(os_error_text(code));
    }
    ::close(fd);
    remove_abandoned_beside(file, kTempExtension);
    return nullptr;
}

Result<int> open_regular_for_reading(const fs::path& file) {
    if (file.native().find('\0') != std::string::npos) return fail(std::string(kNulInPathText));
    // Without blocking: opening a FIFO nobody writes must not hold the thread.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno_failure();
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    ::close(fd);
    return not_regular(file);
}

Result<std::string> read_whole_file(const fs::path& file, const std::optional<fs::path>& within) {
    const Result<int> fd = open_regular_for_reading(file);
    if (!fd) return fail(fd.error());
    Result<std::string> content = read_opened_file(*fd, file, within);
    ::close(*fd);
    return content;
}

bool path_exists(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace orvane::commands
