/*
 * Names and prepares one temporary folder per user id. private_temp_root creates the folder if
 * needed, opens it, and then does the owner and mode checks on the open descriptor, so the folder
 * examined is the one whose mode is changed, even if the name is swapped in between.
 */
#include "paths/temp_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "common/os_error.h"

namespace orvane::paths {
namespace {

std::filesystem::path system_temp_folder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : base;
}

}  // namespace

std::filesystem::path private_temp_root_path() {
    return system_temp_folder() / ("orvane-" + std::to_string(::getuid()));
}

Result<std::filesystem::path> private_temp_root() {
    const uid_t uid = ::getuid();
    const std::filesystem::path root = private_temp_root_path();
    // EEXIST is let through because it does not tell what kind of entry holds the name; the open
    // and the checks after it decide that.
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_text(errno));

    // Opened without following a link, then judged by what was opened.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ELOOP || code == ENOTDIR) return fail(root.string() + " is a link or not a folder");
        return fail(os_error_text(code));
    }
    struct stat st {};
    const bool examined = ::fstat(fd, &st) == 0;
    // Saved at once, since later calls may overwrite errno.
    const int stat_error = errno;
    Result<std::filesystem::path> outcome = root;
    if (!examined) {
        outcome = fail(os_error_text(stat_error));
    } else if (st.st_uid != uid) {
        outcome = fail(root.string() + " is owned by another user");
    } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        outcome = fail(os_error_text(errno));
    }
    ::close(fd);
    return outcome;
}

}  // namespace orvane::paths
