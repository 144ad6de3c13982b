/*
 * Runs a child program and collects its output and exit status. run finds the program, makes two
 * pipes, spawns the child in its own process group, then polls both pipes until standard output
 * ends, and reaps the child last. Each failure before the child exists comes back in start_error
 * with started still false. run_lines puts a LineSplitter between run and the caller's sink, so
 * lines are cut while the child is still running.
 */
#include "process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/os_error.h"
#include "process/child_groups.h"

extern char** environ;

namespace orvane::process {
namespace {

// read_chunk asks for up to this many bytes, so a buffer given to it must be at least this large.
constexpr size_t kReadBuffer = 8192;
constexpr int kDrainPollMs = 50;

// Owns one descriptor and closes it on destruction. Copying is deleted because two owners would
// close the same number twice, and by then it might belong to another open file.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Gives direct access to the slot. Storing through it does not close a descriptor already
    // held, so it is meant for an empty Fd.
    int* out() { return &fd_; }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read, write;
};

int make_pipe(Pipe& pipe) {
    int fds[2];
    // Close-on-exec keeps the pipe ends out of spawned programs; the copies that dup2 makes on 1
    // and 2 do not carry the flag, so the child still gets its two streams.
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    *pipe.read.out() = fds[0];
    *pipe.write.out() = fds[1];
    return 0;
}

bool is_executable_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// PATH lookup done here, so that a missing program reads "program not found"
// rather than a bare errno of the exec.
std::optional<std::string> find_program(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        // An empty PATH entry, as in "/usr/bin::/bin", stands for the current folder.
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + program;
        if (is_executable_file(candidate)) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

std::vector<std::string> merged_environment(const Command& command) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool overridden = false;
        // Whole names are compared, so an override of "PATH" leaves "PATH_INFO" alone. Inherited
        // entries that are overridden are left out, which keeps the child from seeing the old and
        // the new value side by side.
        for (const auto& [key, value] : command.env) overridden = overridden || key == name;
        if (!overridden) env.emplace_back(entry);
    }
    for (const auto& [key, value] : command.env) env.push_back(key + "=" + value);
    return env;
}

// Builds the null-terminated array posix_spawn expects. The pointers lead into `items`, which must
// outlive the result and stay unchanged while it is in use.
std::vector<char*> pointers(std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    for (auto& item : items) out.push_back(item.data());
    out.push_back(nullptr);
    return out;
}

// Spawns the child with its output on the two pipes; returns 0 or an errno.
int spawn(const std::string& path, const Command& command, Pipe& out, Pipe& err, pid_t& pid) {
    std::vector<std::string> argv_items{command.program};
    argv_items.insert(argv_items.end(), command.args.begin(), command.args.end());
    std::vector<std::string> env_items = merged_environment(command);
    std::vector<char*> argv = pointers(argv_items);
    std::vector<char*> envp = pointers(env_items);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
    if (!command.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.working_dir.c_str());
    // A group of its own, which ends with the program (child_groups.h), with all the child starts.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means the child's own process id becomes its group id, which is why run can register
    // the pid as a group.
    posix_spawnattr_setpgroup(&attributes, 0);
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL, signal 9, gives 137, as shells report it.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Reads one chunk from `fd`; returns false at end of input or on a read
// error, so that a broken pipe ends the reading instead of spinning.
bool read_chunk(int fd, char* buffer, const ChunkSink* sink) {
    while (true) {
        const ssize_t n = ::read(fd, buffer, kReadBuffer);
        if (n > 0) {
            if (sink) (*sink)(std::string_view(buffer, size_t(n)));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

}  // namespace

Outcome run(const Command& command, const ChunkSink& on_stdout) {
    Outcome outcome;
    const std::optional<std::string> path = find_program(command.program);
    if (!path) {
        outcome.start_error = "program not found";
        return outcome;
    }
    Pipe out, err;
    if (int e = make_pipe(out); e != 0) {
        outcome.start_error = os_error_text(e);
        return outcome;
    }
    if (int e = make_pipe(err); e != 0) {
        outcome.start_error = os_error_text(e);
        return outcome;
    }
    pid_t pid = -1;
    if (int e = spawn(*path, command, out, err, pid); e != 0) {
        outcome.start_error = os_error_text(e);
        return outcome;
    }
    outcome.started = true;
    const TrackedGroup tracked(pid);
    // A pipe reports end of input only when its last writer is closed, so with the parent's own
    // write ends left open the loop below would never finish.
    out.write.reset();
    err.write.reset();

    char buffer[kReadBuffer];
    bool stdout_open = true;
    bool stderr_open = true;
    while (stdout_open) {
        // poll skips a negative descriptor, so a finished standard error no longer wakes the loop
        // while standard output goes on.
        pollfd fds[2] = {{out.read.get(), POLLIN, 0}, {stderr_open ? err.read.get() : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Tests for any event, not just POLLIN: a hang-up must also lead to a read, whose result
        // of 0 marks the end.
        if (fds[0].revents) stdout_open = read_chunk(out.read.get(), buffer, &on_stdout);
        if (stderr_open && fds[1].revents) stderr_open = read_chunk(err.read.get(), buffer, nullptr);
    }
    out.read.reset();

    // Standard error is still drained until the child is gone; a grandchild
    // holding it open must not keep the wait from ending.
    int status = 0;
    while (true) {
        // With standard error open the wait only looks, and the poll below paces the loop at 50 ms
        // or less a turn. Once it is closed there is nothing left to drain, so the wait may block.
        const pid_t reaped = ::waitpid(pid, &status, stderr_open ? WNOHANG : 0);
        if (reaped == pid) break;
        if (reaped < 0) {
            if (errno == EINTR) continue;
            outcome.wait_error = os_error_text(errno);
            return outcome;
        }
        pollfd fd{err.read.get(), POLLIN, 0};
        if (::poll(&fd, 1, kDrainPollMs) > 0) stderr_open = read_chunk(err.read.get(), buffer, nullptr);
    }
    outcome.waited = true;
    outcome.exit_code = exit_code_of(status);
    return outcome;
}

Outcome run_lines(const Command& command, const LineSink& on_line) {
    LineSplitter splitter(on_line);
    Outcome outcome = run(command, [&](std::string_view chunk) { splitter.feed(chunk); });
    if (outcome.started) splitter.finish();
    return outcome;
}

void LineSplitter::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            // The start of an unfinished line stays here until a later chunk or finish completes
            // it.
            pending_.append(bytes);
            return;
        }
        pending_.append(bytes.substr(0, newline));
        bytes.remove_prefix(newline + 1);
        // Checked on the joined text, so an ending split between chunks still works: "a\r"
        // followed by "\nb" hands over "a" and keeps "b".
        if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
        // The sink sees a view into pending_, which is cleared right afterwards, so a sink that
        // keeps the line must copy it.
        sink_(pending_);
        pending_.clear();
    }
}

void LineSplitter::finish() {
    // Nothing pending means the last line was already handed over, so no extra empty line is sent.
    if (pending_.empty()) return;
    sink_(pending_);
    pending_.clear();
}

}  // namespace orvane::process
