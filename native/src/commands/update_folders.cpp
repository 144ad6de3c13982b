#include "commands/update_folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <regex>

#include "commands/auto_update_internal.h"
#include "common/os_error.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDownloadMark = ".update-download";

struct HeldFolders {
    std::mutex mutex;
    // folder path -> the descriptor whose lock holds it
    std::map<std::string, int> descriptors;
};

HeldFolders& held() {
    static HeldFolders* folders = new HeldFolders;
    return *folders;
}

bool is_own_folder_name(const std::string& name) {
    static const std::regex pattern("orvane_[A-Za-z0-9]{10}");
    return std::regex_match(name, pattern);
}

// The folder itself, never a link's target.
int open_folder(const fs::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int lock_folder(int fd, int how) {
    int rc;
    do rc = ::flock(fd, how);
    while (rc != 0 && errno == EINTR);
    return rc;
}

bool is_marked(int folder_fd) {
    struct stat st {};
    return ::fstatat(folder_fd, kDownloadMark, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

void hold_update_folder(const fs::path& folder, const Result<fs::path>& temp_root) {
    if (!temp_root || folder.lexically_normal().parent_path() != temp_root->lexically_normal() ||
        !is_own_folder_name(folder.filename().string()))
        return;
    HeldFolders& folders = held();
    std::lock_guard lock(folders.mutex);
    // a second lock of this process on the folder would wait for the first for ever
    if (folders.descriptors.contains(folder.string())) return;
    const int fd = open_folder(folder);
    if (fd < 0) return;
    if (lock_folder(fd, LOCK_EX) != 0) {
        ::close(fd);
        return;
    }
    // Marked only once held: a program checking the folder meanwhile sees no mark and keeps it.
    const int mark = ::openat(fd, kDownloadMark, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark >= 0) ::close(mark);
    folders.descriptors.emplace(folder.string(), fd);
}

void release_update_folders(const std::vector<std::string>& paths) {
    HeldFolders& folders = held();
    std::lock_guard lock(folders.mutex);
    for (const std::string& path : paths) {
        const auto found = folders.descriptors.find(path);
        if (found == folders.descriptors.end()) continue;
        ::close(found->second);
        folders.descriptors.erase(found);
    }
}

std::size_t remove_abandoned_update_folders(const Result<fs::path>& temp_root) {
    if (!temp_root) return 0;
    std::size_t removed = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(*temp_root, ec)) {
        if (!is_own_folder_name(entry.path().filename().string())) continue;
        const int fd = open_folder(entry.path());
        if (fd < 0) continue;
        // Held by a running program (this one too): its archive may still be installed.
        if (lock_folder(fd, LOCK_EX | LOCK_NB) == 0 && is_marked(fd)) {
            std::error_code removal;
            fs::remove_all(entry.path(), removal);
            if (removal) {
                update_detail::say("删除临时目录失败: " + entry.path().string() + ": " + os_error_text(removal));
            } else {
                update_detail::say("已删除临时文件: " + entry.path().string());
                ++removed;
            }
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace orvane::commands
