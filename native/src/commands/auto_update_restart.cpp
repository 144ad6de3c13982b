/*
 * Hands a prepared update to a separate updater process and ends this one. start_updater checks
 * the new executable first, then refreshes or verifies the updater kept beside the program, and
 * spawns it with the paths it works on. Both binaries are checked against detached signatures and
 * the trusted keys in the options before the spawn. restart_through_updater exits once the spawn
 * has succeeded, so it returns only on failure.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "commands/auto_update.h"
#include "commands/auto_update_internal.h"
#include "commands/pieced_save.h"
#include "commands/update_signature.h"
#include "common/os_error.h"
#include "common/utf8.h"

extern char** environ;

namespace orvane::commands {
namespace fs = std::filesystem;
using update_detail::say;
using update_detail::text_of;

namespace {

constexpr std::string_view kUpdaterName = "orvane-updater";
constexpr std::string_view kUpdaterServerPath = "/update/linux/orvane-updater";
constexpr auto kRefreshAge = std::chrono::seconds(604800);
constexpr std::string_view kStartFailed = "启动独立更新程序失败: ";

constexpr HttpErrorTexts kUpdaterTexts{
    .client = "创建HTTP客户端失败: ",
    .request = "下载更新程序失败: ",
    .status = "下载更新程序失败: ",
    .body = "读取更新程序内容失败: ",
};

Error start_failed(const std::string& reason) { return Error{std::string(kStartFailed) + reason}; }

// A missing or unreadable file counts as stale, and so does a time in the future, whose negative
// age would otherwise pass as fresh. The limit of 604800 seconds is 7 days: an updater 6 days old
// is kept, one exactly 7 days old is fetched again.
bool needs_refresh(const fs::path& updater) {
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(updater, ec);
    if (ec) return true;
    const fs::file_time_type now = fs::file_time_type::clock::now();
    return written > now || now - written >= kRefreshAge;
}

Result<std::string> fetch(const std::string& address, const HttpOptions& http) {
    std::string body;
    HttpHandlers handlers;
    handlers.on_chunk = [&](std::span<const char> chunk) -> std::optional<std::string> {
        body.append(chunk.data(), chunk.size());
        return std::nullopt;
    };
    if (Status got = http_get(address, http, kUpdaterTexts, handlers); !got) return Error{got.error()};
    return body;
}

// A private file beside the final one, so the last step is a rename.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        // Removes the file on each path where move_to has not succeeded.
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    Status write(const fs::path& beside, const std::string& content, mode_t mode) {
        std::string pattern = beside.string() + ".XXXXXX";
        // mkostemp replaces the Xs inside pattern, which holds the real name only after this call.
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return fail("保存更新程序失败: " + os_error_text(errno));
        path_ = pattern;
        std::string_view rest = content;
        int cause = 0;
        while (!rest.empty() && !cause) {
            const ssize_t n = ::write(fd, rest.data(), rest.size());
            // An interrupted write is tried again with the same rest; any other error ends the
            // loop through cause.
            if (n < 0 && errno != EINTR) cause = errno;
            if (n > 0) rest.remove_prefix(size_t(n));
        }
        // mkostemp creates the file with mode 0600; fchmod sets the exact mode, which the umask
        // does not reduce.
        if (!cause && ::fchmod(fd, mode) != 0) cause = errno;
        // close can report a delayed write error, so its failure counts too, unless an earlier
        // cause is already held.
        if (::close(fd) != 0 && !cause) cause = errno;
        if (cause) return fail("保存更新程序失败: " + os_error_text(cause));
        return nullptr;
    }

    Status move_to(const fs::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) return fail("保存更新程序失败: " + os_error_text(errno));
        // The temporary name is gone after the rename; clearing it keeps the destructor from
        // unlinking a later file of that name.
        path_.clear();
        return nullptr;
    }

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Fetches the updater and its signature; only a verified pair replaces the old one.
Status refresh_updater(const fs::path& updater, const RestartOptions& options) {
    const std::string address = options.settings.server_base + std::string(kUpdaterServerPath);
    say("正在下载最新更新程序...");
    say("下载更新程序从: " + address);
    auto program = fetch(address, options.http);
    if (!program) return Error{program.error()};
    auto signature = fetch(signature_name(address), options.http);
    if (!signature) return Error{signature.error()};

    const fs::path signature_path = signature_name(updater.string());
    TemporaryFile program_file, signature_file;
    if (Status s = program_file.write(updater, *program, 0755); !s) return s;
    if (Status s = signature_file.write(signature_path, *signature, 0644); !s) return s;
    // Verified under the temporary names, so a rejected pair leaves the installed files as they
    // were and the destructors remove both temporaries.
    if (Status s = verify_signature(program_file.path(), signature_file.path(), options.settings.trusted_keys); !s) {
        return start_failed(s.error());
    }
    // The signature goes first. If the program's rename then fails, the old program keeps its old
    // time and the next start refreshes again. In the other order a new program would look fresh
    // beside an old signature, and verify_in_place would turn it down until it aged.
    if (Status s = signature_file.move_to(signature_path); !s) return s;
    if (Status s = program_file.move_to(updater); !s) return s;
    say("更新程序下载完成，大小: " + std::to_string(program->size()) + " bytes");
    say("更新程序下载完成: " + text_of(updater));
    return nullptr;
}

Status verify_in_place(const fs::path& file, const RestartOptions& options) {
    if (Status s = verify_signature(file, signature_name(file.string()), options.settings.trusted_keys); !s) {
        return start_failed(s.error());
    }
    return nullptr;
}

// The updater in a session of its own, with nothing of this process's descriptors.
Status spawn_detached(const fs::path& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    // argv holds plain pointers into program_text and copies, so both must stay alive and
    // unchanged until posix_spawn returns.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Actions run in the order added: 0, 1 and 2 are on /dev/null before everything from 3 up is
    // closed.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Blocked and ignored signals survive exec, so the child is given an empty mask and default
    // handling instead of this process's state.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // The mask and the default set take effect only through these flags. The new session has no
    // controlling terminal, so closing this program's terminal does not hang up the updater.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int rc = ::posix_spawn(&child, program_text.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not read here.
    if (rc != 0) return start_failed(os_error_text(rc));
    return nullptr;
}

}  // namespace

// Builds paths only, without checking that the files exist: for /opt/x/app it gives that path,
// /opt/x/app_new and /opt/x/orvane-updater.
std::vector<fs::path> program_files_beside(const fs::path& running_executable) {
    const fs::path app_dir = running_executable.parent_path();
    return {running_executable, app_dir / new_executable_name(running_executable.filename().string()),
            app_dir / kUpdaterName};
}

Status start_updater(const RestartOptions& options) {
    say("启动独立更新程序...");
    const fs::path& executable = options.running_executable;
    if (!executable.has_parent_path()) return fail("无法获取应用程序目录");
    if (!executable.has_filename()) return fail("无法获取当前可执行文件名");
    const fs::path app_dir = executable.parent_path();
    const fs::path new_executable = app_dir / new_executable_name(executable.filename().string());
    std::error_code ec;
    if (!fs::exists(new_executable, ec)) return fail("新可执行文件不存在: " + text_of(new_executable));
    // An updater handed an empty path would exit having applied nothing.
    for (const fs::path& path : {executable, new_executable}) {
        if (!is_valid_utf8(path.native())) {
            return start_failed("路径不是有效的 UTF-8 文本: " + text_of(path));
        }
    }
    if (auto keys = usable_keys(options.settings.trusted_keys); !keys) return start_failed(keys.error());
    // Comes before the updater is looked at, so a new program that fails the check causes no
    // download and no spawn.
    if (Status verified = verify_in_place(new_executable, options); !verified) return verified;

    const fs::path updater = app_dir / kUpdaterName;
    if (needs_refresh(updater)) {
        if (Status refreshed = refresh_updater(updater, options); !refreshed) return refreshed;
    } else {
        say("更新程序已是最新版本");
        // A kept updater is verified again at each start; the other branch verifies its pair
        // before renaming it into place.
        if (Status verified = verify_in_place(updater, options); !verified) return verified;
    }

    say("使用独立更新程序: " + text_of(updater));
    // The updater's arguments in order: the running program, the new program, and the running
    // program's bare file name, such as app.
    return spawn_detached(updater, {executable.string(), new_executable.string(), executable.filename().string()});
}

Status restart_through_updater(const RestartOptions& options) {
    if (Status started = start_updater(options); !started) return started;
    say("独立更新程序已启动，主程序即将退出");
    // a save cut short by the restart leaves no partial file beside the project
    end_pieced_saves();
    // _exit runs no exit handlers and flushes no stdio buffers, so pending output of all streams
    // is written out first.
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace orvane::commands
