#include "commands/file_io.h"

#include <dirent.h>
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

bool is_temp_name_of(const std::string& name, const std::string& file_name, std::string_view extension) {
    const std::string head = "." + file_name + ".";
    if (name.size() != head.size() + kTempSuffixLength + extension.size() || !name.starts_with(head) ||
        !name.ends_with(extension))
        return false;
    for (size_t i = head.size(); i < head.size() + kTempSuffixLength; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// The folder fd of a file where a write lands, and the file's name in it.
struct Beside {
    UniqueFd folder;
    std::string name;
};

Result<Beside> checked_place(const fs::path& file) {
    const std::string name = file.filename().native();
    if (name.empty() || name == "." || name == "..") return fail(os_error_text(EINVAL));
    Result<UniqueFd> folder = open_checked_folder(file.parent_path(), false);
    if (!folder) return fail(folder.error());
    return Beside{std::move(folder).value(), name};
}

void remove_abandoned_in(int folder, const std::string& file_name, std::string_view extension) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!is_temp_name_of(name, file_name, extension)) continue;
        const UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.valid()) continue;
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(dir);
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
    note_file_read(fd, st);
    return out;
}

}  // namespace

std::string unique_name_beside(const std::string& file_name, std::string_view extension) {
    return "." + file_name + "." + random_alphanumeric(kTempSuffixLength) + std::string(extension);
}

void remove_abandoned_beside(const fs::path& file, std::string_view extension) {
    if (Result<Beside> at = checked_place(file)) remove_abandoned_in(at->folder.get(), at->name, extension);
}

Result<UniqueFd> open_checked_folder(const fs::path& folder, bool create_missing) {
    if (!folder.is_absolute()) return fail(os_error_text(EINVAL));
    // O_PATH: a folder that may only be passed through is reached all the same
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd at(::open("/", kFlags));
    for (const fs::path& part : folder.relative_path()) {
        const std::string& name = part.native();
        if (name.empty() || name == ".") continue;
        // a resolved place holds none: a ".." would climb out of what was checked
        if (name == "..") return fail(os_error_text(EINVAL));
        int next = ::openat(at.get(), name.c_str(), kFlags);
        if (next < 0 && errno == ENOENT && create_missing) {
            if (::mkdirat(at.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return errno_failure();
            next = ::openat(at.get(), name.c_str(), kFlags);
        }
        if (next < 0) return errno_failure();
        at = UniqueFd(next);
    }
    if (!at.valid()) return errno_failure();
    return at;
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
    Result<UniqueFd> folder = open_checked_folder(file.parent_path(), true);
    if (!folder) return fail(folder.error());
    return nullptr;
}

Status write_whole_file(const fs::path& file, std::string_view data) {
    Result<Beside> at = checked_place(file);
    if (!at) return fail(at.error());
    // Without blocking, and only into a regular file: a FIFO nobody reads must not hold the thread.
    // Emptied only once it is known to be a file of one name.
    UniqueFd fd(::openat(at->folder.get(), at->name.c_str(),
                         O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0666));
    if (!fd.valid()) return errno_failure();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return not_regular(file);
    if (st.st_nlink > 1) return fail(std::string(kHardLinkedText) + lossy_utf8(file.native()));
    if (::ftruncate(fd.get(), 0) != 0 || !write_all(fd.get(), data)) return errno_failure();
    note_file_written(file, fd.get());
    if (::close(fd.release()) != 0) return errno_failure();
    return nullptr;
}

Status replace_file_atomically(const fs::path& file, std::string_view data, Landing landing) {
    Result<Beside> at = checked_place(file);
    if (!at) return fail(at.error());
    const int folder = at->folder.get();
    std::string temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 16 && !fd.valid(); ++attempt) {
        temp = unique_name_beside(at->name, kTempExtension);
        fd = UniqueFd(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!fd.valid() && errno != EEXIST) break;
    }
    if (!fd.valid()) return errno_failure();
    ::flock(fd.get(), LOCK_EX);

    struct stat old {};
    if (::fstatat(folder, at->name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.get(), old.st_mode & 07777);
    // the descriptor, and with it the lock, is kept until the rename is done
    const bool written = write_all(fd.get(), data) && ::fsync(fd.get()) == 0;
    const int write_error = errno;
    if (!written) {
        ::unlinkat(folder, temp.c_str(), 0);
        return fail(os_error_text(write_error));
    }
    if (Status landed = land_file(folder, temp, fd.get(), at->name, file, landing); !landed) {
        ::unlinkat(folder, temp.c_str(), 0);
        return landed;
    }
    fd = UniqueFd();
    remove_abandoned_in(folder, at->name, kTempExtension);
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
