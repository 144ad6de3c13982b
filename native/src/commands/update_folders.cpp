#include "commands/update_folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <cerrno>

#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>

#include "commands/auto_update_internal.h"
#include "commands/write_grants.h"
#include "common/os_error.h"
#include "common/utf8.h"
#include "paths/owned_paths.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;

const std::string kDownloadMark(kUpdateFolderMark);

struct HeldFolder {
    // the descriptor whose lock holds the folder
    int fd;
    // what the program unpacked into it from a verified download
    std::optional<UnpackedFiles> unpacked{};
    // a clean-up has removed something in it
    bool cleaned = false;
};

struct HeldFolders {
    std::mutex mutex;
    // by the folder's resolved path
    std::map<std::string, HeldFolder> folders;
    // the downloads fetched whole and checked, by where they landed
    std::set<fs::path> verified;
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
    return ::fstatat(folder_fd, kDownloadMark.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool is_empty_folder(int folder_fd) {
    const int listed = ::dup(folder_fd);
    if (listed < 0) return false;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

fs::path resolved(const fs::path& root) {
    std::error_code ec;
    const fs::path real = fs::canonical(root, ec);
    return ec ? root.lexically_normal() : real;
}

// The temp root's own folder named `folder`, when it is one.
bool is_own_folder(const fs::path& folder, const Result<fs::path>& temp_root) {
    return temp_root && folder.lexically_normal().parent_path() == resolved(*temp_root) &&
           is_own_folder_name(folder.filename().string());
}

// `test` on the folder itself, never a link's target; false when it cannot be opened.
template <class Test>
bool test_folder(const fs::path& folder, Test&& test) {
    const int fd = open_folder(folder);
    if (fd < 0) return false;
    const bool answer = test(fd);
    ::close(fd);
    return answer;
}

// The temp root's folder that `place` (resolved) lies in, when it lies strictly inside the root.
std::optional<fs::path> root_folder_of(const fs::path& place, const Result<fs::path>& temp_root) {
    if (!temp_root) return std::nullopt;
    const fs::path root = resolved(*temp_root);
    if (place == root || !paths::is_within(place, root)) return std::nullopt;
    return root / *place.lexically_relative(root).begin();
}

// Holds and marks the folder, under the registry's lock; `check` judges the held folder first.
template <class Check>
bool hold(HeldFolders& folders, const fs::path& folder, Check&& check) {
    // a second lock of this process on the folder would wait for the first for ever
    if (folders.folders.contains(folder.string())) return false;
    const int fd = open_folder(folder);
    if (fd < 0) return false;
    if (lock_folder(fd, LOCK_EX) != 0 || !check(fd)) {
        ::close(fd);
        return false;
    }
    // Marked only once held: a program checking the folder meanwhile sees no mark and keeps it.
    const int mark = ::openat(fd, kDownloadMark.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark >= 0) ::close(mark);
    folders.folders.emplace(folder.string(), HeldFolder{fd});
    return true;
}

}  // namespace

void hold_update_folder(const fs::path& folder, const Result<fs::path>& temp_root) {
    if (!is_own_folder(folder, temp_root)) return;
    HeldFolders& folders = held();
    std::lock_guard lock(folders.mutex);
    hold(folders, folder, [](int) { return true; });
}

void note_download_started(const fs::path& archive) {
    HeldFolders& folders = held();
    std::lock_guard lock(folders.mutex);
    folders.verified.erase(archive);
}

void note_download_verified(const fs::path& archive) {
    HeldFolders& folders = held();
    std::lock_guard lock(folders.mutex);
    // only what lies in a folder held for it stays as it was downloaded
    if (folders.folders.contains(archive.parent_path().string())) folders.verified.insert(archive);
}

bool hold_unpack_folder(const fs::path& archive, const fs::path& folder, const Result<fs::path>& temp_root) {
    if (!is_own_folder(folder, temp_root)) return false;
    HeldFolders& folders = held();
    std::lock_guard lock(folders.mutex);
    if (!folders.verified.contains(archive)) return false;
    // whatever the page put in before it was held would be installed with the update
    return hold(folders, folder, is_empty_folder);
}

Status note_unpacked(const fs::path& folder) {
    // Recorded outside the registry's lock; a clean-up meanwhile marks the folder all the same.
    Result<UnpackedFiles> files = UnpackedFiles::record(folder);
    if (!files) return Error{files.error()};
    HeldFolders& folders = held();
    std::lock_guard lock(folders.mutex);
    if (const auto found = folders.folders.find(folder.string()); found != folders.folders.end())
        found->second.unpacked = std::move(*files);
    return nullptr;
}

Result<UnpackedUpdate> unpacked_update(std::string_view extracted_path) {
    const Result<fs::path> folder = landing_place(extracted_path);
    HeldFolders& folders = held();
    std::lock_guard lock(folders.mutex);
    const auto found = folder ? folders.folders.find(folder->string()) : folders.folders.end();
    if (found == folders.folders.end() || !found->second.unpacked)
        return fail("拒绝安装程序解压下载的更新所用目录以外的文件: " + lossy_utf8(extracted_path));
    if (found->second.cleaned) return fail("拒绝安装已被清理的更新文件目录: " + lossy_utf8(extracted_path));
    return UnpackedUpdate{*folder, *found->second.unpacked};
}

void note_cleaning(const fs::path& place) {
    HeldFolders& folders = held();
    std::lock_guard lock(folders.mutex);
    for (auto& [folder, state] : folders.folders)
        if (paths::is_within(place, folder)) state.cleaned = true;
}

bool lies_in_update_folder(const fs::path& place, const Result<fs::path>& temp_root) {
    const std::optional<fs::path> folder = root_folder_of(place, temp_root);
    if (!folder) return false;
    {
        HeldFolders& folders = held();
        std::lock_guard lock(folders.mutex);
        if (folders.folders.contains(folder->string())) return true;
    }
    // another program's: its mark tells
    return test_folder(*folder, is_marked);
}

bool lies_in_another_programs_update_folder(const fs::path& place, const Result<fs::path>& temp_root) {
    const std::optional<fs::path> folder = root_folder_of(place, temp_root);
    if (!folder) return false;
    HeldFolders& folders = held();
    // held throughout, so a hold of this program's own meanwhile is not taken for another's
    std::lock_guard lock(folders.mutex);
    if (folders.folders.contains(folder->string())) return false;
    return test_folder(*folder, [](int fd) {
        return lock_folder(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK && is_marked(fd);
    });
}

void release_update_folders(const std::vector<std::string>& paths) {
    HeldFolders& folders = held();
    std::lock_guard lock(folders.mutex);
    for (const std::string& path : paths) {
        const Result<fs::path> place = landing_place(path);
        const fs::path where = place ? *place : fs::path(path);
        std::erase_if(folders.verified, [&](const fs::path& archive) { return paths::is_within(archive, where); });
        const auto found = folders.folders.find(where.string());
        if (found == folders.folders.end()) continue;
        ::close(found->second.fd);
        folders.folders.erase(found);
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
