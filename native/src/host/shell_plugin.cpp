/*
 * Runs external programs for the page through a single command, "execute". The request is first
 * matched against the call's shell scope, which yields the program and its final argument list. An
 * ordinary entry is then run to its end with both output streams captured; a terminal entry is
 * started in its own session, answered at once and reaped by a detached thread. Both ways share
 * one spawn helper and keep the child's process group tracked until the child has been waited for.
 */
#include "host/shell_plugin.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>

#include "common/os_error.h"
#include "config/shell_scope_entries.h"
#include "paths/temp_root.h"
#include "process/child_groups.h"

extern char** environ;

namespace orvane::host {
namespace {

// `out` and `err` are the parent's read ends, or -1 when the output went to a log. The receiver
// has to close them and reap `pid`.
struct Spawned {
    pid_t pid;
    int out = -1;
    int err = -1;
};

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        // With "/usr/bin:/bin" the first colon is at 8, so 9 characters are dropped and "/bin"
        // remains; then the missing colon is clamped to the size 4 and the list becomes empty,
        // which ends the loop.
        const size_t colon = std::min(dirs.find(':'), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        dirs.remove_prefix(std::min(colon + 1, dirs.size()));
    }
    return false;
}

bool has_display() {
    // A variable that is set but empty counts as no display.
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(var); v && *v) return true;
    return false;
}

// argv only, never a shell. `log_fd` >= 0 takes both output streams; otherwise they are piped back.
Result<Spawned> spawn(const std::vector<std::string>& argv, int log_fd, bool own_session) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Either way the child leads a group of its own, which ends with the program (child_groups.h).
    if (own_session) {
        // A new session makes the child leader of a new process group too, and leaves it without a
        // controlling terminal.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    } else {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 stands for the child's own pid.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    // A program that reads its input sees end of file at once instead of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if (log_fd >= 0) {
        // The copies made by dup2 stay open across exec, although log_fd itself is opened
        // close-on-exec.
        posix_spawn_file_actions_adddup2(&actions, log_fd, 1);
        posix_spawn_file_actions_adddup2(&actions, log_fd, 2);
    } else {
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return fail(os_error_text(errno));
        // Only descriptors 1 and 2 survive in the child. The pipe ends are close-on-exec so that
        // programs spawned at the same time by other workers don't inherit a write end, which
        // would keep drain from seeing the end of the stream.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // Returns the error number instead of setting errno, hence `rc` in the error text below. The
    // strings behind `args` belong to `argv`, which outlives the call.
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must give up its write ends, or drain would never reach end of file. With a log
    // both are -1 and are skipped.
    for (int fd : {out[1], err[1]})
        if (fd >= 0) ::close(fd);
    if (rc != 0) {
        for (int fd : {out[0], err[0]})
            if (fd >= 0) ::close(fd);
        return fail(os_error_text(rc));
    }
    return Spawned{pid, out[0], err[0]};
}

// Reads both streams to their ends without letting either fill up.
std::array<std::string, 2> drain(int out, int err) {
    std::array<std::string, 2> text;
    std::array<pollfd, 2> fds{{{out, POLLIN, 0}, {err, POLLIN, 0}}};
    int open = 2;
    char buf[4096];
    // Ends when no process holds the write ends any more, so a descendant that inherited them
    // keeps this loop going even after the program itself has exited.
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            // A hang-up is also answered with a read, since data may still be in the pipe; only a
            // read of 0 ends the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                text[i].append(buf, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll ignores negative descriptors, so a finished stream drops out while the
                // other is still read.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return text;
}

// The group is registered before the call is answered, so a quit right after still ends it.
void reap_in_background(pid_t pid) {
    // The capture is built on the calling thread, before the new thread starts, and this is what
    // registers the group in time. The closure holds it until waitpid has returned.
    std::thread([pid, tracked = std::make_unique<process::TrackedGroup>(pid)] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
}

Result<nlohmann::json> execute(const PluginRequest& r) {
    auto program = text_arg(r, "program");
    if (!program) return fail(program.error());
    const auto options = r.args.find("options");
    const bool sidecar = options != r.args.end() && options->is_object() && options->value("sidecar", false);
    const auto args = r.args.find("args");
    // Arguments the page left out are passed on as null, which fits entries made of fixed items
    // only.
    auto matched =
        match_shell_request(r.scopes, program.value(), args == r.args.end() ? nlohmann::json() : *args, sidecar);
    if (!matched) return fail(matched.error());
    if (!matched->terminal) return run_to_end(matched.value());
    auto root = paths::private_temp_root();
    if (!root) return fail(root.error());
    // `program` equals the matched entry's name by now, not its cmd: an entry named "setup" logs
    // to "setup.log" in the private temp root.
    return launch_console(matched.value(), root.value() / (program.value() + ".log"));
}

constexpr std::array<PluginCommand, 1> kCommands{{{"execute", RunOn::Worker, execute}}};

}  // namespace

Result<nlohmann::json> run_to_end(const ShellProgram& program) {
    std::vector<std::string> argv{program.cmd};
    argv.insert(argv.end(), program.args.begin(), program.args.end());
    auto child = spawn(argv, -1, false);
    if (!child) return fail(child.error());
    const process::TrackedGroup tracked(child->pid);
    // Draining has to come before waitpid: a child that fills a pipe blocks in its write and would
    // never exit if nobody read.
    auto [out, err] = drain(child->out, child->err);
    int status = 0;
    while (::waitpid(child->pid, &status, 0) < 0) {
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    // Exit status 3 gives code 3 and signal null; death by signal 9 gives code null and signal 9.
    return nlohmann::json{{"code", WIFEXITED(status) ? nlohmann::json(WEXITSTATUS(status)) : nlohmann::json()},
                          {"signal", WIFSIGNALED(status) ? nlohmann::json(WTERMSIG(status)) : nlohmann::json()},
                          {"stdout", std::move(out)},
                          {"stderr", std::move(err)}};
}

Result<nlohmann::json> launch_console(const ShellProgram& program, const std::filesystem::path& log) {
    // the script runs as written there: a link would run whatever it points at
    for (const std::string& script : program.args) {
        struct stat st {};
        // lstat looks at the link itself, where stat would follow it. Each argument is checked, so
        // a terminal entry can carry only paths of existing plain files, no option flags.
        if (::lstat(script.c_str(), &st) != 0) return fail(os_error_text(errno));
        if (!S_ISREG(st.st_mode)) return fail("the console script is not a plain file (links are refused): " + script);
    }
    std::vector<std::string> command{program.cmd};
    command.insert(command.end(), program.args.begin(), program.args.end());
    // The script ends what it started once the program is gone, even where a terminal's server
    // runs it beyond the watchdog's reach.
    const auto identity = process::program_identity();
    // Appended last, so the script receives these after its configured arguments.
    command.insert(command.end(), identity.begin(), identity.end());
    // O_APPEND keeps the output of earlier runs and lets the notes written below mix with the
    // child's output without overwriting it. O_NOFOLLOW makes the open fail when the log's own
    // name is a symbolic link.
    const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (log_fd < 0) return fail(os_error_text(errno));
    // Shared by both successful ways out: the child has its own copies of the log descriptor, so
    // the parent's is closed before the reaper takes over the pid.
    auto started = [&](pid_t pid, nlohmann::json how) {
        ::close(log_fd);
        reap_in_background(pid);
        how["pid"] = pid;
        return how;
    };
    if (has_display()) {
        for (const acl::TerminalProgram& terminal : acl::kTerminalPrograms) {
            // Terminals that are not installed are passed over silently; only one that was found
            // and failed to start leaves a line in the log.
            if (!on_path(terminal.program)) continue;
            std::vector<std::string> argv{terminal.program, terminal.command_flag};
            argv.insert(argv.end(), command.begin(), command.end());
            auto child = spawn(argv, log_fd, true);
            // Success means that the terminal program was started; if it exits with an error
            // later, no other terminal is tried.
            if (child) return started(child->pid, {{"terminal", terminal.program}});
            const std::string why = std::string(terminal.program) + " did not start: " + child.error() + "\n";
            [[maybe_unused]] const ssize_t written = ::write(log_fd, why.data(), why.size());
        }
    }
    auto child = spawn(command, log_fd, true);
    if (!child) {
        ::close(log_fd);
        return fail(child.error());
    }
    return started(child->pid, {{"log", log.string()}});
}

std::span<const PluginCommand> shell_plugin_commands() { return kCommands; }

}  // namespace orvane::host
