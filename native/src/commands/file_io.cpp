#include "commands/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "commands/random_name.h"
#include "common/os_error.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;

Error errno_failure() { return fail(os_error_text(errno)); }

}  // namespace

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
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0);
    const int fd = ::open(file.c_str(), flags, 0666);
    if (fd < 0) return errno_failure();
    if (!write_all(fd, data)) {
        const Error e = errno_failure();
        ::close(fd);
        return e;
    }
    if (::close(fd) != 0) return errno_failure();
    return nullptr;
}

Status replace_file_atomically(const fs::path& file, std::string_view data) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder / ("." + file.filename().string() + "." + random_alphanumeric(8) + ".tmp");
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return errno_failure();

    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    const bool written = write_all(fd, data) && ::fsync(fd) == 0;
    const int write_error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int code = written ? errno : write_error;
        ::unlink(temp.c_str());
        return fail(os_error_text(code));
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const Error e = errno_failure();
        ::unlink(temp.c_str());
        return e;
    }
    return nullptr;
}

Result<std::string> read_whole_file(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno_failure();
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const Error e = errno_failure();
            ::close(fd);
            return e;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

bool path_exists(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace orvane::commands
