/*
 * Serves the page's requests to create folders, save blobs and text, list and read files, unpack
 * archives and open folders in other programs. A request that writes first has its name or path
 * judged, and the path that judgement returns is the one then handed to the helpers in file_io.h,
 * not the page's own spelling. Plain reads, listings and existence checks take the path as given.
 * Failures come back as text that mostly opens with the step that failed, and a log line is
 * written once the work has succeeded.
 */
#include "commands/filesystem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "commands/console.h"
#include "commands/file_io.h"
#include "commands/launcher.h"
#include "commands/pieced_save.h"
#include "commands/random_name.h"
#include "commands/write_grants.h"
#include "commands/zip_extract.h"
#include "common/base64.h"
#include "common/os_error.h"
#include "paths/temp_root.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;

constexpr int kTempNameAttempts = 32;

// The view borrows the buffer, so it is valid only while `bytes` lives; the explicit size keeps
// zero bytes in the data.
std::string_view as_text(const ByteBuffer& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A folder the page names, with its missing levels, only where the page may write.
Status create_page_folder(const std::string& dir_path) {
    Result<fs::path> allowed = check_page_folder(dir_path);
    if (!allowed) return fail("创建目录失败: " + allowed.error());
    // Called for its side effect: the missing levels stay on disk while the descriptor closes at
    // the end of the condition. A folder already there is opened as it is, so asking for it again
    // succeeds.
    if (Result<UniqueFd> made = open_checked_folder(*allowed, true); !made)
        return fail("创建目录失败: " + made.error());
    return nullptr;
}

// Creates a missing folder, then hands its absolute path to the program; an existing one opens
// wherever it is. For `code` the argv ends in "--" so a path can never be read as an option.
Status open_folder_with(const std::string& dir_path, std::vector<std::string> argv, const std::string& start_error,
                        const std::string& start_error_tail, const std::string& done_line) {
    if (!path_exists(dir_path)) {
        if (Status made = create_page_folder(dir_path); !made) return made;
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(dir_path, ec);
    // An absolute path starts with "/", so xdg-open, which gets no "--", cannot take it for an
    // option either. If it can't be made absolute, the path goes on as it came.
    argv.push_back((ec ? fs::path(dir_path) : absolute).string());
    if (Status started = start_detached(argv); !started) return fail(start_error + started.error() + start_error_tail);
    log_line(done_line + dir_path);
    return nullptr;
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // a NUL would cut the name where the system reads it
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
    // Only one letter followed by a colon counts: "C:x" and "a:b" are refused, while "1:b" and
    // "ab:c" pass.
    const bool drive_prefix = name.size() >= 2 && name[1] == ':' &&
                              ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return !drive_prefix;
}

Result<std::string> create_temp_dir() {
    Result<fs::path> root = paths::private_temp_root();
    if (!root) return fail("创建临时目录失败: " + root.error());
    // A name already taken is drawn again rather than shared.
    int code = EEXIST;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const fs::path folder = *root / (std::string(kTempDirPrefix) + random_alphanumeric(kTempDirNameLength));
        // mkdir tests and claims the name in one step: it fails with EEXIST on anything already
        // there, a link included, so two callers can't end up with the same folder.
        if (::mkdir(folder.c_str(), 0700) == 0) {
            log_line("临时目录已创建: " + folder.string());
            return folder.string();
        }
        code = errno;
        // Only a taken name is worth another draw; a cause such as a missing permission would meet
        // every new name as well.
        if (code != EEXIST) break;
    }
    return fail("创建临时目录失败: " + os_error_text(code));
}

// Recognises the names create_temp_dir makes, so prefix, length and alphabet must change in both
// together. It compares text only and looks at nothing on disk: `root` must be spelled as the
// folder's parent is, and a trailing slash leaves an empty name, which fails.
bool is_made_temp_dir(const fs::path& folder, const fs::path& root) {
    const std::string name = folder.filename().string();
    if (folder.parent_path() != root || !name.starts_with(kTempDirPrefix) ||
        name.size() != kTempDirPrefix.size() + kTempDirNameLength)
        return false;
    return std::all_of(name.begin() + kTempDirPrefix.size(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// A path whose metadata can't be read, for instance behind a closed folder, also answers false; no
// error is reported.
Result<bool> check_file_exists(std::string file_path) {
    const bool exists = path_exists(file_path);
    log_line("文件存在检查: " + file_path + " -> " + (exists ? "true" : "false"));
    return exists;
}

Result<std::string> save_blob_to_temp(ByteBuffer blob_data, std::string filename) {
    // Must come before the join below: `folder / filename` with an absolute name would drop
    // `folder` altogether.
    if (!is_plain_file_name(filename)) return fail("保存Blob到临时文件失败: 不是单个文件名: " + filename);
    Result<fs::path> root = paths::private_temp_root();
    if (!root) return fail("保存Blob到临时文件失败: " + root.error());
    std::error_code ec;
    // write_whole_file walks down from "/" and refuses links on the way, so the root has to be
    // resolved first.
    const fs::path folder = fs::canonical(*root, ec);
    if (ec) return fail("保存Blob到临时文件失败: " + os_error_text(ec));
    // the temp root holds the program's own folders too; a link at the name is not written through
    if (Result<fs::path> judged = PageWriteFolder(folder, kRefusedWriteText).check(filename); !judged)
        return fail("保存Blob到临时文件失败: " + judged.error());
    const fs::path file = folder / filename;
    // A file already at this name is emptied and written over in place, so a later blob of the
    // same name takes the place of the earlier one.
    if (Status written = write_whole_file(file, as_text(blob_data)); !written) {
        return fail("保存Blob到临时文件失败: " + written.error());
    }
    log_line("Blob已保存到临时文件: " + file.string());
    return file.string();
}

Status save_blob_to_file(ByteBuffer blob_data, std::string file_path) {
    Result<fs::path> allowed = check_page_write(file_path);
    if (!allowed) return fail("保存Blob到文件失败: " + allowed.error());
    // Needed first because the replacing write opens the parent folder without creating it and
    // would fail with ENOENT.
    if (Status made = create_parent_folders(*allowed); !made) return fail("创建目录失败: " + made.error());
    // an export over an older one: a failed write keeps the older one whole
    if (Status written = replace_file_atomically(*allowed, as_text(blob_data)); !written) {
        return fail("保存Blob到文件失败: " + written.error());
    }
    log_line("Blob已保存到文件: " + file_path);
    return nullptr;
}

Status create_directory(std::string dir_path) {
    if (Status made = create_page_folder(dir_path); !made) return made;
    log_line("目录已创建: " + dir_path);
    return nullptr;
}

Status write_text_file(std::string file_path, std::string content) {
    Result<fs::path> allowed = check_page_write(file_path);
    if (!allowed) return fail("写入文件失败: " + allowed.error());
    if (Status made = create_parent_folders(*allowed); !made) return fail("创建父目录失败: " + made.error());
    // Unlike save_blob_to_file, this writes into the existing file, which keeps its inode and
    // mode; a file with several hard links is refused.
    if (Status written = write_whole_file(*allowed, content); !written) {
        return fail("写入文件失败: " + written.error());
    }
    log_line("文本文件已写入: " + file_path);
    return nullptr;
}

Result<std::vector<std::string>> read_directory(std::string dir_path) {
    // A missing folder counts as an empty one, so the page gets an empty list instead of an error.
    if (!path_exists(dir_path)) return std::vector<std::string>{};
    DIR* dir = ::opendir(dir_path.c_str());
    if (dir == nullptr) return fail("读取目录失败: " + os_error_text(errno));
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            // Taken before closedir, which may overwrite errno.
            const int code = errno;
            ::closedir(dir);
            if (code != 0) return fail("读取目录项失败: " + os_error_text(code));
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    log_line("目录内容已读取: " + dir_path + " (" + std::to_string(names.size()) + "个项目)");
    return names;
}

Result<std::string> read_binary_file(std::string file_path, std::optional<std::string> within_folder) {
    Result<std::string> bytes = read_whole_file(file_path, within_folder);
    if (!bytes) return fail("读取文件失败: " + bytes.error());
    // the editor opens a project through this read
    if (file_path.ends_with(".ovproject")) remove_abandoned_partials(file_path);
    log_line("二进制文件已读取: " + file_path);
    // Base64 makes 4 characters of every 3 bytes, so a file at the 512 MiB read limit becomes a
    // reply of about 683 MiB.
    return base64_encode(*bytes);
}

// An archive's entries may name any file: it unpacks only where the page may write, each entry
// judged by the same rule.
Status extract_zip(std::string zip_path, std::string extract_to) {
    Result<fs::path> allowed = check_page_write(extract_to, kRefusedFolderText);
    if (!allowed) return fail("创建目录失败: " + allowed.error());
    const PageWriteFolder folder(*allowed);
    // Holds `folder` by reference, so it may be called only while this function runs. The path
    // that check gives is dropped; only acceptance or the error goes back to the extractor.
    const EntryJudge judge = [&](const fs::path& below) -> Status {
        if (Result<fs::path> place = folder.check(below); !place) return Error{place.error()};
        return nullptr;
    };
    if (Status done = extract_zip_archive(zip_path, allowed->string(), judge); !done) return done;
    log_line("ZIP文件解压完成: " + zip_path + " -> " + extract_to);
    return nullptr;
}

Status open_directory_in_explorer(std::string dir_path) {
    return open_folder_with(dir_path, {"xdg-open"}, "打开文件管理器失败: ", "", "已打开文件管理器: ");
}

Status open_directory_in_vscode(std::string dir_path) {
    return open_folder_with(dir_path, {"code", "--"}, "打开VSCode失败: ", "，请确保VSCode已安装并添加到PATH",
                            "已用VSCode打开目录: ");
}

}  // namespace orvane::commands
