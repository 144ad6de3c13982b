#include "process/child_groups.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "common/log.h"
#include "common/os_error.h"

namespace orvane::process {
namespace {

// Far more groups than the program ever runs at once (a build, a debug console).
constexpr std::size_t kMaxGroups = 256;
// How long a group has to end on SIGTERM (the debug script ends its dev server then) before the
// watchdog sends SIGKILL.
constexpr int kGraceSteps = 50;
constexpr long kGraceStepNanoseconds = 100'000'000;

struct Notice {
    char op;
    pid_t group;
};

// The program's end of the socket to the watchdog; -1 while none runs.
std::atomic<int> g_socket{-1};

void tell(char op, pid_t group) {
    const int fd = g_socket.load();
    if (fd < 0 || group <= 0) return;
    const Notice notice{op, group};
    // The watchdog gone (killed on its own) leaves nothing to tell: no signal, no error.
    while (::send(fd, &notice, sizeof notice, MSG_NOSIGNAL) < 0 && errno == EINTR) {}
}

bool group_runs(pid_t group) { return ::kill(-group, 0) == 0 || errno == EPERM; }

// The watchdog's whole life. It sits in a group of its own, so what ends the program's group
// (Ctrl+C in a terminal, a kill of the group) leaves it to do its work.
[[noreturn]] void watch(int fd) {
    ::prctl(PR_SET_NAME, "orvane-watchdog");
    ::setpgid(0, 0);
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE}) ::signal(sig, SIG_IGN);
    std::array<pid_t, kMaxGroups> groups{};
    std::size_t count = 0;
    for (;;) {
        Notice notice{};
        const ssize_t got = ::recv(fd, &notice, sizeof notice, 0);
        if (got < 0 && errno == EINTR) continue;
        // The program's end closed: the program is gone.
        if (got != ssize_t(sizeof notice)) break;
        if (notice.op == '+' && count < groups.size()) {
            groups[count++] = notice.group;
        } else if (notice.op == '-') {
            for (std::size_t i = 0; i < count; ++i) {
                if (groups[i] != notice.group) continue;
                groups[i] = groups[--count];
                break;
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) ::kill(-groups[i], SIGTERM);
    for (int step = 0; step < kGraceSteps; ++step) {
        bool any = false;
        for (std::size_t i = 0; i < count; ++i) any = any || group_runs(groups[i]);
        if (!any) break;
        const timespec pause{0, kGraceStepNanoseconds};
        ::nanosleep(&pause, nullptr);
    }
    for (std::size_t i = 0; i < count; ++i) ::kill(-groups[i], SIGKILL);
    ::_exit(0);
}

// In the forked watchdog: only its socket stays open, and the standard streams go nowhere, so
// nobody reading the program's output waits for the watchdog.
[[noreturn]] void become_watchdog(int fd) {
    const int null = ::open("/dev/null", O_RDWR);
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, stream);
    if (fd > STDERR_FILENO + 1) ::close_range(STDERR_FILENO + 1, unsigned(fd) - 1, 0);
    ::close_range(unsigned(fd) + 1, ~0U, 0);
    watch(fd);
}

void not_watched(int cause) {
    log::line(log::Level::error, "[Process] the watchdog of the child programs could not start: " +
                                     os_error_text(cause) + "; they may outlive the program");
}

}  // namespace

void start_watchdog() {
    int ends[2];
    // Close-on-exec: no child of the program holds the program's end open after it is gone.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return not_watched(errno);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        become_watchdog(ends[1]);
    }
    ::close(ends[1]);
    if (pid < 0) {
        const int cause = errno;
        ::close(ends[0]);
        return not_watched(cause);
    }
    g_socket = ends[0];
}

std::array<std::string, 2> program_identity() {
    std::ifstream in("/proc/self/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The fields after the name, which may hold blanks and parentheses, start with field 3.
    std::istringstream fields(stat.substr(std::min(stat.rfind(')') + 1, stat.size())));
    std::string field;
    int number = 2;
    while (number < 22 && fields >> field) ++number;
    return {std::to_string(::getpid()), number == 22 ? field : std::string()};
}

TrackedGroup::TrackedGroup(pid_t group) : group_(group) { tell('+', group_); }

TrackedGroup::~TrackedGroup() { tell('-', group_); }

}  // namespace orvane::process
