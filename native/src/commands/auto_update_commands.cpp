#include "commands/auto_update.h"
#include "commands/auto_update_internal.h"
#include "commands/filesystem.h"
#include "commands/update_folders.h"
#include "commands/write_grants.h"
#include "commands/zip_extract.h"
#include "common/utf8.h"
#include "paths/app_dirs.h"
#include "paths/temp_root.h"

namespace orvane::commands {

Result<bool> download_update_file(ipc::AppHandle app, std::string download_url, std::string target_path,
                                  std::optional<std::string> expected_hash) {
    const ProgressSink emit = [&app](const DownloadProgress& progress) {
        // a download goes on when its progress no longer reaches a window
        static_cast<void>(app->emit("download-progress", to_json(progress)));
    };
    // only into a download folder the program made: the page names no other place
    const Result<std::filesystem::path> root = paths::private_temp_root();
    const Result<std::filesystem::path> place = landing_place(target_path);
    std::error_code ec;
    if (!root || !place || !is_made_temp_dir(place->parent_path(), std::filesystem::canonical(*root, ec)))
        return fail("创建目标文件失败: 拒绝写入程序临时目录中下载目录以外的位置: " + lossy_utf8(target_path));
    // the archive's folder stays this session's while it is kept for an install
    hold_update_folder(place->parent_path(), root);
    note_download_started(*place);
    Result<bool> fetched = fetch_update_archive(download_url, *place, expected_hash, emit);
    if (fetched && *fetched) note_download_verified(*place);
    return fetched;
}

// A verified download unpacked into an empty folder the program made is what an install takes;
// any other extraction is the page's own, only where the page may write.
Result<bool> extract_update_file(std::string zip_path, std::string extract_to) {
    update_detail::say("开始解压更新文件: " + zip_path + " -> " + extract_to);
    const Result<std::filesystem::path> archive = landing_place(zip_path);
    const Result<std::filesystem::path> folder = landing_place(extract_to);
    const bool for_install = archive && folder && hold_unpack_folder(*archive, *folder, paths::private_temp_root());
    const Status extracted =
        for_install ? extract_zip_archive(archive->string(), folder->string()) : extract_zip(zip_path, extract_to);
    if (!extracted) return Error{extracted.error()};
    // an unpack that cannot be recorded cannot be installed: the page hears so now, not at the install
    if (for_install)
        if (const Status noted = note_unpacked(*folder); !noted) return Error{noted.error()};
    update_detail::say("更新文件解压完成");
    return true;
}

Result<nlohmann::ordered_json> install_update(std::string extracted_path, std::optional<std::string>, bool) {
    std::error_code ec;
    if (!std::filesystem::exists(extracted_path, ec)) return fail("解压的更新文件目录不存在");
    const Result<UnpackedUpdate> unpacked = unpacked_update(extracted_path);
    if (!unpacked) return Error{unpacked.error()};
    auto running = current_executable();
    if (!running) return Error{running.error()};
    auto installed = install_update_files(unpacked->folder, unpacked->files, *running);
    if (!installed) return Error{installed.error()};
    return to_json(*installed);
}

Status restart_application() {
    auto running = current_executable();
    if (!running) return Error{running.error()};
    return restart_through_updater({*running, update_settings()});
}

Result<bool> write_update_log(std::string log_data) {
    return append_update_log(log_data, paths::xdg_data_home(), std::chrono::system_clock::now());
}

Result<nlohmann::ordered_json> get_current_app_info() {
    auto running = current_executable();
    if (!running) return Error{running.error()};
    auto info = app_info_of(*running);
    if (!info) return Error{info.error()};
    return to_json(*info);
}

Result<bool> cleanup_update_files(std::vector<std::string> temp_files) {
    Result<bool> removed = remove_update_files(temp_files, paths::private_temp_root());
    release_update_folders(temp_files);
    return removed;
}

}  // namespace orvane::commands
