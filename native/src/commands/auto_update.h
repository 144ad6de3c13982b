#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/unpacked_files.h"
#include "commands/update_http.h"
#include "common/result.h"
#include "config/update_settings.h"
#include "ipc/event_sink.h"

namespace orvane::commands {

// ---- download_update_file

struct DownloadProgress {
    uint64_t downloaded = 0;
    uint64_t total = 0;
    float percentage = 0;
    float speed = 0;  // bytes per second
    std::string status;
    std::optional<std::string> error;
};

// Members in their declared order; each float in the shortest form that reads back as the same float.
nlohmann::ordered_json to_json(const DownloadProgress& progress);

using ProgressSink = std::function<void(const DownloadProgress&)>;

struct DownloadOptions {
    HttpOptions http{std::chrono::seconds(300), {}};
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// Streams the body into target_path, reporting progress, then checks its SHA-256.
Result<bool> fetch_update_archive(const std::string& download_url, const std::filesystem::path& target_path,
                                  const std::optional<std::string>& expected_hash, const ProgressSink& emit,
                                  const DownloadOptions& options = {});

// The file's SHA-256 against the expected hex digest, regardless of case.
Result<bool> verify_file_hash(const std::filesystem::path& path, const std::string& expected);

// ---- install_update, cleanup_update_files

struct InstallResult {
    bool success = true;
    std::string message;
    std::optional<std::string> installed_path;
    std::optional<std::string> backup_path;
};

nlohmann::ordered_json to_json(const InstallResult& result);

// Names the new files take beside the running executable.
std::string new_executable_name(const std::string& running_name);  // "<name>_new"
std::string new_file_name(const std::string& file_name);           // config.json -> config_new.json
std::string signature_name(const std::string& file_name);          // "<file>.sig"

// The archive's program: a top-level file named like the running executable,
// else the shallowest program file (runnable by its mode, or an ELF image);
// two at that depth are ambiguous.
Result<std::filesystem::path> find_update_executable(const std::filesystem::path& folder,
                                                     const std::string& running_name);

// Undoes, in `app_dir`, what an install cut short while placing its files had placed, and removes
// the staging folders no running install holds.
void recover_interrupted_installs(const std::filesystem::path& app_dir);

// Places the unpacked update beside the running executable without touching
// it: exactly the entries `unpacked` recorded, each unchanged since. Everything
// is staged first; a failure leaves the installation as it was.
Result<InstallResult> install_update_files(const std::filesystem::path& extracted_path, const UnpackedFiles& unpacked,
                                           const std::filesystem::path& running_executable);

// Removes each listed path that exists, in order, a link as the link; every
// path must lie strictly inside `temp_root` by its own location, else the
// call is refused before anything is removed. The first failed removal ends it.
Result<bool> remove_update_files(const std::vector<std::string>& temp_files,
                                 const Result<std::filesystem::path>& temp_root);

// ---- restart_application

struct RestartOptions {
    std::filesystem::path running_executable;
    UpdateSettings settings;
    HttpOptions http{std::chrono::seconds(60), {}};
};

// Everything of a restart short of ending the process: refreshes and verifies
// the updater, verifies the new executable and starts the updater.
Status start_updater(const RestartOptions& options);

// Starts the updater and ends the process with exit code 0; answers only a failure.
Status restart_through_updater(const RestartOptions& options);

// ---- write_update_log, get_current_app_info

Result<bool> append_update_log(const std::string& log_data, const std::filesystem::path& data_home,
                               std::chrono::system_clock::time_point now);

struct AppInfo {
    std::string app_directory;
    std::string architecture;
    std::string executable_path;
    uint64_t file_size = 0;
    uint64_t modified_time = 0;
    std::string platform;
};

nlohmann::ordered_json to_json(const AppInfo& info);

Result<AppInfo> app_info_of(const std::filesystem::path& running_executable);

// The running program's own file, with "获取当前执行文件路径失败: " on failure.
Result<std::filesystem::path> current_executable();

// The files an install and a restart take beside the running executable: itself, the new
// executable an install leaves and the updater that puts it in place.
std::vector<std::filesystem::path> program_files_beside(const std::filesystem::path& running_executable);

// ---- the commands as the command table calls them

// Sends "download-progress" through the application handle.
Result<bool> download_update_file(ipc::AppHandle app, std::string download_url, std::string target_path,
                                  std::optional<std::string> expected_hash);
Result<bool> extract_update_file(std::string zip_path, std::string extract_to);
// No backup is made and nothing restarts here: both arguments are only accepted.
Result<nlohmann::ordered_json> install_update(std::string extracted_path, std::optional<std::string> backup_path,
                                              bool restart_after_install);
Status restart_application();
Result<bool> write_update_log(std::string log_data);
Result<nlohmann::ordered_json> get_current_app_info();
// Inside the private temp root only.
Result<bool> cleanup_update_files(std::vector<std::string> temp_files);

}  // namespace orvane::commands
