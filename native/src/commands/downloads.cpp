#include "commands/downloads.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <system_error>

#include "commands/console.h"
#include "commands/file_io.h"
#include "common/os_error.h"
#include "paths/base_dirs.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPartialExtension = ".part";
constexpr std::string_view kNameOfDotsOnly = "download";
// Far more than anyone keeps of one name; beyond it the folder is told as full.
constexpr int kMostNumbers = 10000;
// The inner part of a double extension ("tar" of "a.tar.gz"): a short word of letters.
constexpr std::size_t kLongestInnerExtension = 8;

bool is_word(std::string_view text) {
    if (text.empty() || text.size() > kLongestInnerExtension) return false;
    for (const char c : text)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}

// Where the extension of `name` begins: its last dot, or the dot before that when what lies
// between is a short word; a leading dot starts no extension.
std::size_t extension_start(std::string_view name) {
    const std::size_t last = name.rfind('.');
    if (last == std::string_view::npos || last == 0) return name.size();
    const std::size_t inner = name.rfind('.', last - 1);
    if (inner != std::string_view::npos && inner > 0 && is_word(name.substr(inner + 1, last - inner - 1))) return inner;
    return last;
}

// Gives `temp` the name `name` in `folder` only when nothing lies there; EEXIST when something does.
int claim_name(int folder, const std::string& temp, const std::string& name) {
    if (::renameat2(folder, temp.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // a file system without the no-replace rename: a second name never replaces either
    if (::linkat(folder, temp.c_str(), folder, name.c_str(), 0) != 0) return errno;
    ::unlinkat(folder, temp.c_str(), 0);
    return 0;
}

}  // namespace

std::string download_name(std::string_view file_name) {
    const std::size_t first = file_name.find_first_not_of('.');
    return first == std::string_view::npos ? std::string(kNameOfDotsOnly) : std::string(file_name.substr(first));
}

std::string numbered_name(std::string_view file_name, int n) {
    if (n == 0) return std::string(file_name);
    const std::size_t at = extension_start(file_name);
    return std::string(file_name.substr(0, at)) + " (" + std::to_string(n) + ")" + std::string(file_name.substr(at));
}

Result<fs::path> save_as_new_file(const fs::path& folder, const std::string& file_name, std::string_view data) {
    if (!is_plain_file_name(file_name)) return fail("不是单个文件名: " + file_name);
    Result<UniqueFd> opened = open_checked_folder(folder, true);
    if (!opened) return fail(opened.error());
    const int at = opened->get();
    std::string temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 16 && !fd.valid(); ++attempt) {
        temp = unique_name_beside(file_name, kPartialExtension);
        fd = UniqueFd(::openat(at, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (!fd.valid() && errno != EEXIST) break;
    }
    if (!fd.valid()) return fail(os_error_text(errno));
    // held until the file has its name: a later save takes only partial files nobody writes
    ::flock(fd.get(), LOCK_EX);
    if (!write_all(fd.get(), data) || ::fsync(fd.get()) != 0) {
        const int code = errno;
        ::unlinkat(at, temp.c_str(), 0);
        return fail(os_error_text(code));
    }
    int code = EEXIST;
    std::string name;
    for (int n = 0; n < kMostNumbers && code == EEXIST; ++n) {
        name = numbered_name(file_name, n);
        code = claim_name(at, temp, name);
    }
    if (code != 0) {
        ::unlinkat(at, temp.c_str(), 0);
        return fail(os_error_text(code));
    }
    fd = UniqueFd();
    remove_abandoned_beside(folder / file_name, kPartialExtension);
    return folder / name;
}

Result<std::string> save_blob_to_downloads(ByteBuffer blob_data, std::string filename) {
    // the folder the user's settings name is the user's, links to it included
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(paths::download_folder(), ec);
    if (ec) return fail("保存到下载文件夹失败: " + os_error_text(ec));
    const std::string_view bytes(reinterpret_cast<const char*>(blob_data.data()), blob_data.size());
    Result<fs::path> saved = save_as_new_file(folder, download_name(filename), bytes);
    if (!saved) return fail("保存到下载文件夹失败: " + saved.error());
    log_line("文件已保存到下载文件夹: " + saved->string());
    return saved->string();
}

}  // namespace orvane::commands
