/*
 * Prepares an unpacked update beside the running program, and removes temporary update files.
 * install_update_files finds the new program, stages it, its signature and the other files through
 * one StagedInstall, and commits only after each staging step succeeded. The program is staged
 * under the running name plus _new, which leaves the switch to the restart step.
 * remove_update_files works apart from that: it judges the whole list of paths first and deletes
 * afterwards.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "commands/auto_update.h"
#include "commands/auto_update_internal.h"
#include "commands/update_folders.h"
#include "commands/update_staging.h"
#include "common/os_error.h"
#include "common/unique_fd.h"
#include "paths/owned_paths.h"

namespace orvane::commands {
namespace fs = std::filesystem;
using update_detail::is_folder;
using update_detail::kAnyExec;
using update_detail::say;
using update_detail::sorted_entries;
using update_detail::StagedInstall;
using update_detail::text_of;

namespace {

// A program file: runnable by its mode, or an ELF image, since zip extraction
// does not keep file modes.
bool is_program_file(const fs::path& path, const fs::file_status& status) {
    // The caller passes the entry's own status, so a symbolic link is turned down whatever it
    // points at.
    if (!fs::is_regular_file(status)) return false;
    if ((status.permissions() & kAnyExec) != fs::perms::none) return true;
    // never waiting on a FIFO swapped in since the status was read
    const UniqueFd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    char magic[4] = {};
    // The opened file is checked again because the path may have changed since the status was
    // read; a file shorter than 4 bytes is no program.
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::read(in.get(), magic, sizeof magic) != sizeof magic)
        return false;
    // The literal is split because E is a hex digit and would otherwise become part of the \x7f
    // escape.
    return std::string_view(magic, sizeof magic) ==
           "\x7f"
           "ELF";
}

}  // namespace

std::string new_executable_name(const std::string& running_name) { return running_name + "_new"; }

std::string new_file_name(const std::string& file_name) {
    // Splits at the last dot: data.tar.gz becomes data.tar_new.gz. A name with no dot, or only a
    // leading one, takes the suffix at its end: .env becomes .env_new.
    const size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || dot == 0) return file_name + "_new";
    return file_name.substr(0, dot) + "_new" + file_name.substr(dot);
}

std::string signature_name(const std::string& file_name) { return file_name + ".sig"; }

nlohmann::ordered_json to_json(const InstallResult& r) {
    const auto text_or_null = [](const std::optional<std::string>& v) {
        return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json j;
    j["success"] = r.success;
    j["message"] = r.message;
    j["installed_path"] = text_or_null(r.installed_path);
    j["backup_path"] = text_or_null(r.backup_path);
    return j;
}

Result<fs::path> find_update_executable(const fs::path& folder, const std::string& running_name) {
    std::error_code ec;
    const fs::path named = folder / running_name;
    // A regular file with the running name at the top wins without a search, and without a look at
    // its mode or content.
    if (fs::is_regular_file(fs::symlink_status(named, ec))) return named;

    struct Candidate {
        int depth;
        fs::path path;
    };
    std::vector<Candidate> candidates;
    fs::recursive_directory_iterator it(folder, ec);
    // An error ends the loop and is reported after it, so a partly read tree does not lead to a
    // choice.
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (is_program_file(it->path(), status)) {
            candidates.push_back({it.depth(), it->path()});
        }
    }
    if (ec) return fail("搜索可执行文件失败: " + os_error_text(ec));
    if (candidates.empty()) return fail("在更新文件中未找到可执行文件");
    // Shallowest first; the path breaks ties, so the result does not depend on the order in which
    // the directory was read.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.path < b.path;
    });
    // Two programs at the least depth leave no ground for a choice. With bin/a at depth 1 and
    // lib/x/b at depth 2, bin/a is taken; with bin/a and bin/b the install fails and names both.
    if (candidates.size() > 1 && candidates[1].depth == candidates[0].depth) {
        return fail(
            "更新文件中有多个可执行文件，无法确定新程序: " + text_of(candidates[0].path.lexically_relative(folder)) +
            ", " + text_of(candidates[1].path.lexically_relative(folder)));
    }
    return candidates[0].path;
}

Result<InstallResult> install_update_files(const fs::path& extracted_path, const UnpackedFiles& unpacked,
                                           const fs::path& running_executable) {
    say("开始准备更新文件（CMD脚本重启方案）...");
    std::error_code ec;
    if (!fs::exists(extracted_path, ec)) return fail("解压的更新文件目录不存在");
    if (!running_executable.has_parent_path()) return fail("无法获取应用程序目录");
    const fs::path app_dir = running_executable.parent_path();
    say("当前应用目录: " + text_of(app_dir));
    say("更新文件目录: " + text_of(extracted_path));
    if (!running_executable.has_filename()) return fail("无法获取当前可执行文件名");
    const std::string running_name = running_executable.filename().string();

    auto executable = find_update_executable(extracted_path, running_name);
    if (!executable) return Error{executable.error()};
    const std::string new_name = new_executable_name(running_name);
    const fs::path new_executable = app_dir / new_name;
    const fs::path signature = signature_name(executable->string());
    const bool top_level_executable = executable->parent_path() == extracted_path;

    // Comes before this install opens and stages its own files for the same folder.
    recover_interrupted_installs(app_dir);
    StagedInstall install(app_dir, extracted_path, unpacked);
    if (Status opened = install.open(); !opened) return Error{opened.error()};
    if (Status staged = install.stage_program(*executable, new_executable); !staged) {
        return Error{staged.error()};
    }
    // The executable's detached signature travels with it under its new name.
    if (fs::is_regular_file(signature, ec)) {
        // For a running app the signature is staged as app_new.sig, the name start_updater derives
        // when it verifies app_new. An absent signature is no error at this step.
        if (Status staged = install.stage_file(signature, app_dir / signature_name(new_name)); !staged) {
            return Error{staged.error()};
        }
    }

    say("复制其他更新文件...");
    auto entries = sorted_entries(extracted_path, "读取更新目录失败: ");
    if (!entries) return Error{entries.error()};
    for (const fs::directory_entry& entry : *entries) {
        // Only a program at the top is left out here, as it is already staged. One in a subfolder
        // is staged under its new name and again as part of its folder's tree.
        const bool is_executable_or_its_signature =
            top_level_executable && (entry.path() == *executable || entry.path() == signature);
        const fs::path name = entry.path().filename();
        if (is_executable_or_its_signature || name == kUpdateFolderMark) continue;
        // Folders keep their names while single files get the new form: assets stays assets,
        // config.json becomes config_new.json.
        const Status staged = is_folder(entry)
                                  ? install.stage_tree(entry.path(), app_dir / name, "创建目录失败: ")
                                  : install.stage_file(entry.path(), app_dir / new_file_name(name.string()));
        if (!staged) return Error{staged.error()};
    }

    // The last check before commit; a failure up to this point returns without committing.
    if (Status complete = install.staged_all_unpacked(); !complete) return Error{complete.error()};
    if (Status committed = install.commit(); !committed) return Error{committed.error()};
    say("新可执行文件已复制到: " + text_of(new_executable));
    say("更新文件准备完成");
    return InstallResult{
        .success = true,
        .message = "更新文件准备完成。新可执行文件已保存为: " + new_name + "。点击重启更新以完成安装",
        .installed_path = text_of(app_dir),
        .backup_path = std::nullopt,
    };
}

Result<bool> remove_update_files(const std::vector<std::string>& temp_files, const Result<fs::path>& temp_root) {
    say("清理更新临时文件...");
    // Pairs the path as given, used in messages, with the resolved one used for deletion. One
    // refused path returns before the second loop, so nothing is deleted.
    std::vector<std::pair<std::string, fs::path>> present;
    for (const std::string& path : temp_files) {
        std::error_code ec;
        // The link's own status is read, so a dangling link still counts as present. A path
        // already gone is skipped, which lets a repeated cleanup succeed.
        if (!fs::exists(fs::symlink_status(path, ec))) continue;
        Result<fs::path> where = paths::removable_inside(path, temp_root);
        if (!where) return Error{where.error()};
        if (lies_in_another_programs_update_folder(*where, temp_root))
            return fail("拒绝删除另一个正在运行的程序存放更新文件的目录: " + path);
        present.emplace_back(path, *where);
    }
    for (const auto& [path, where] : present) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(where, ec);
        // An earlier entry may have taken this one with it, as when the list holds a folder and
        // then a file inside it.
        if (ec || status.type() == fs::file_type::not_found) continue;
        // before anything goes: what is left there is no update to install
        note_cleaning(where);
        // A link to a folder is not a directory by this status, so the link goes and its target
        // stays.
        if (fs::is_directory(status)) {
            fs::remove_all(where, ec);
            if (ec) return fail("删除临时目录失败: " + path + ": " + os_error_text(ec));
        } else {
            fs::remove(where, ec);
            if (ec) return fail("删除临时文件失败: " + path + ": " + os_error_text(ec));
        }
        say("已删除临时文件: " + path);
    }
    say("临时文件清理完成");
    return true;
}

}  // namespace orvane::commands
