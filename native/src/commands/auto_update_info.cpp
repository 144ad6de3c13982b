/*
 * Tells which program is running and on what platform, and appends entries to the update log.
 * current_executable supplies the path from which app_info_of derives the folder, size and
 * modification time. The log writer takes its data folder and time as arguments and names its file
 * by UTC day, so entries of one day gather in one file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "commands/auto_update.h"
#include "commands/auto_update_internal.h"
#include "common/os_error.h"
#include "paths/app_dirs.h"

namespace orvane::commands {
namespace fs = std::filesystem;
using update_detail::say;
using update_detail::text_of;

namespace {

constexpr std::string_view kPlatform = "linux";

#if defined(__x86_64__)
// Chosen by the build target, so a 32-bit build on a 64-bit machine reports its own architecture,
// not the machine's.
constexpr std::string_view kArchitecture = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArchitecture = "aarch64";
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::string_view kArchitecture = "riscv64";
#elif defined(__i386__)
constexpr std::string_view kArchitecture = "x86";
#elif defined(__arm__)
constexpr std::string_view kArchitecture = "arm";
#else
#error "unknown target architecture"
#endif

std::string utc_text(std::chrono::system_clock::time_point when, const char* pattern) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char out[64];
    // strftime returns the length written, or 0 when the text does not fit in 64 bytes, which
    // gives an empty string.
    return std::string(out, std::strftime(out, sizeof out, pattern, &utc));
}

}  // namespace

Result<fs::path> current_executable() {
    std::error_code ec;
    // The kernel's link gives the path whatever argv[0] or the working directory says.
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("获取当前执行文件路径失败: " + os_error_text(ec));
    return path;
}

Result<bool> append_update_log(const std::string& log_data, const fs::path& data_home,
                               std::chrono::system_clock::time_point now) {
    if (data_home.empty()) return fail("无法获取应用数据目录");
    const fs::path folder = paths::update_log_dir(data_home);
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return fail("创建日志目录失败: " + os_error_text(ec));
    }
    const fs::path file = folder / ("update_" + utc_text(now, "%Y%m%d") + ".log");
    const std::string entry = "\n========== " + utc_text(now, "%Y-%m-%d %H:%M:%S") + " ==========\n" + log_data + "\n";

    // One appending write keeps concurrent entries whole.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return fail("写入日志文件失败: " + os_error_text(errno));
    const ssize_t written = ::write(fd, entry.data(), entry.size());
    // A short write sets no errno, so it is reported as EIO. Writing the rest in a second call
    // could let another process's entry land in between.
    const int cause = written < 0 ? errno : EIO;
    ::close(fd);
    if (written != ssize_t(entry.size())) return fail("写入日志文件失败: " + os_error_text(cause));
    say("日志已写入: " + text_of(file));
    return true;
}

nlohmann::ordered_json to_json(const AppInfo& info) {
    return {{"app_directory", info.app_directory},     {"architecture", info.architecture},
            {"executable_path", info.executable_path}, {"file_size", info.file_size},
            {"modified_time", info.modified_time},     {"platform", info.platform}};
}

Result<AppInfo> app_info_of(const fs::path& running_executable) {
    if (!running_executable.has_parent_path()) return fail("无法获取应用程序目录");
    AppInfo info;
    info.app_directory = text_of(running_executable.parent_path());
    info.executable_path = text_of(running_executable);
    info.architecture = kArchitecture;
    info.platform = kPlatform;
    struct stat attributes {};
    // A failed stat is no error here: file_size and modified_time then keep their initial values.
    if (::stat(running_executable.c_str(), &attributes) == 0) {
        info.file_size = uint64_t(attributes.st_size);
        // Times before the epoch become 0, since -1 cast to uint64_t would be
        // 18446744073709551615.
        info.modified_time = attributes.st_mtim.tv_sec > 0 ? uint64_t(attributes.st_mtim.tv_sec) : 0;
    }
    return info;
}

}  // namespace orvane::commands
