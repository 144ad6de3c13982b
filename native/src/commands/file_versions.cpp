#include "commands/file_versions.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "common/os_error.h"
#include "common/unique_fd.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;

struct Noted {
    FileVersion version;
    std::uint64_t used = 0;
};

std::mutex g_mutex;
// the place of each file, as a save resolves it -> its version this window last saw
std::unordered_map<std::string, Noted> g_versions;
std::uint64_t g_uses = 0;

std::string key_of(const fs::path& place) { return place.lexically_normal().string(); }

void note(const fs::path& place, const FileVersion& version) {
    std::lock_guard lock(g_mutex);
    if (!g_versions.contains(key_of(place)) && g_versions.size() >= kFileVersionsAtMost) {
        auto oldest = g_versions.begin();
        for (auto it = g_versions.begin(); it != g_versions.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        g_versions.erase(oldest);
    }
    g_versions[key_of(place)] = {version, ++g_uses};
}

std::optional<FileVersion> noted(const fs::path& place) {
    std::lock_guard lock(g_mutex);
    const auto found = g_versions.find(key_of(place));
    if (found == g_versions.end()) return std::nullopt;
    return found->second.version;
}

// The version of `name` in `folder` now, or none when nothing is there.
Result<std::optional<FileVersion>> current_version(int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return std::optional(version_of(st));
    if (errno == ENOENT) return std::optional<FileVersion>();
    return fail(os_error_text(errno));
}

// A file that is gone since is no one's work to lose: the save makes it again.
bool may_replace(const fs::path& file, const std::optional<FileVersion>& now) {
    if (!now) return true;
    const std::optional<FileVersion> seen = noted(file);
    return !seen || *seen == *now;
}

// Held by every program window around the check and the rename of a save in this folder. A
// folder that cannot be opened for reading goes without: its saves are checked all the same.
UniqueFd lock_folder(int folder) {
    UniqueFd held(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (held.valid()) {
        while (::flock(held.get(), LOCK_EX) != 0 && errno == EINTR) {}
    }
    return held;
}

Status rename_over(int folder, const std::string& temp, const std::string& name, bool nothing_there) {
    if (nothing_there) {
        if (::renameat2(folder, temp.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return nullptr;
        // a file made meanwhile by a program that takes no lock is not replaced unseen
        if (errno == EEXIST) return fail(std::string(kChangedOnDiskText));
        if (errno != EINVAL && errno != ENOSYS) return fail(os_error_text(errno));
    }
    if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) return fail(os_error_text(errno));
    return nullptr;
}

}  // namespace

FileVersion version_of(const struct stat& st) {
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void note_file_read(int fd, const struct stat& before) {
    std::error_code ec;
    const fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (!ec && opened.is_absolute()) note(opened, version_of(before));
}

void note_file_written(const fs::path& place, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) note(place, version_of(st));
}

Status check_unchanged(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return nullptr;
    if (!may_replace(file, version_of(st))) return fail(std::string(kChangedOnDiskText));
    return nullptr;
}

Status land_file(int folder, const std::string& temp, int temp_fd, const std::string& name, const fs::path& file,
                 Landing landing) {
    struct stat written {};
    if (::fstat(temp_fd, &written) != 0) return fail(os_error_text(errno));
    if (landing == Landing::plain) {
        if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) return fail(os_error_text(errno));
        note(file, version_of(written));
        return nullptr;
    }
    const UniqueFd lock = lock_folder(folder);
    const Result<std::optional<FileVersion>> now = current_version(folder, name);
    if (!now) return fail(now.error());
    if (landing == Landing::if_unchanged && !may_replace(file, *now)) return fail(std::string(kChangedOnDiskText));
    if (Status moved = rename_over(folder, temp, name, landing == Landing::if_unchanged && !*now); !moved) return moved;
    note(file, version_of(written));
    return nullptr;
}

}  // namespace orvane::commands
