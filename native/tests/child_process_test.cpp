/*
 * Runs small shell programs through run() and run_lines() and checks the lines, exit state and
 * descriptors that result. LineSplitter is tested by itself first, on chunks cut at awkward
 * places. Several tests would hang instead of failing if output were held back or a pipe left
 * full, since their child programs wait for the test or write more than a pipe holds. The
 * descriptor test reads /proc, so it needs Linux.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "builder_support.h"
#include "process/child_process.h"

namespace orvane::process {
namespace {

namespace fs = std::filesystem;
using testing::write_script;

std::vector<std::string> lines_of(const Command& command, Outcome* outcome = nullptr) {
    std::vector<std::string> lines;
    // Each line is copied into a string of its own, so the result does not depend on the view
    // after the callback returns.
    Outcome result = run_lines(command, [&](std::string_view line) { lines.emplace_back(line); });
    if (outcome) *outcome = result;
    return lines;
}

TEST(LineSplitter, SplitsAcrossChunksAsTheLinesOfTheStream) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    // A carriage return is dropped only when a line feed follows, even in the next chunk: "a\r"
    // then "\nb" gives a and b, but "tail\r" at the end keeps it. A final line feed adds no empty
    // line.
    const Case cases[] = {
        {{"a\nb\n"}, {"a", "b"}},
        {{"a\r\nb\r\n"}, {"a", "b"}},
        {{"a\r", "\nb"}, {"a", "b"}},
        {{"\n\n"}, {"", ""}},
        {{"last"}, {"last"}},
        {{"x\ry\n"}, {"x\ry"}},
        {{"tail\r"}, {"tail\r"}},
        {{"par", "tial\nrest", "\n"}, {"partial", "rest"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        LineSplitter splitter([&](std::string_view line) { seen.emplace_back(line); });
        for (const std::string& chunk : c.chunks) splitter.feed(chunk);
        // Hands over a last line that has no line feed, such as "last".
        splitter.finish();
        EXPECT_EQ(seen, c.lines) << ::testing::PrintToString(c.chunks);
    }
}

TEST(ChildProcess, PassesArgumentsAsSeparateItemsWithoutAShell) {
    // The item after the script becomes $0 and the rest "$@". Had another shell seen them, $HOME
    // would be expanded and ;ls run as a command.
    const std::vector<std::string> lines =
        lines_of({"/bin/sh", {"-c", "for a in \"$@\"; do echo \"[$a]\"; done", "sh", "a b", "$HOME", "'q'", ";ls"}});
    EXPECT_EQ(lines, (std::vector<std::string>{"[a b]", "[$HOME]", "['q']", "[;ls]"}));
}

TEST(ChildProcess, GivesTheExitCodeWorkingFolderAndEnvironment) {
    ScratchDir dir;
    Outcome outcome;
    // read fails at once because the child gets no input, which prints no-input. Exit code 3 then
    // counts as started and waited for, but not as succeeded.
    const std::vector<std::string> lines =
        lines_of({"sh",
                  {"-c", "pwd; echo \"$ORVANE_PROBE\"; read x || echo no-input; exit 3"},
                  dir.path(),
                  {{"ORVANE_PROBE", "set here"}}},
                 &outcome);
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.exit_code, 3);
    EXPECT_FALSE(outcome.succeeded());
    // pwd reports the folder with links resolved, so the scratch path is resolved too before
    // comparing.
    EXPECT_EQ(lines, (std::vector<std::string>{fs::canonical(dir.path()).string(), "set here", "no-input"}));
}

TEST(ChildProcess, ReportsAProgramThatIsNotOnThePath) {
    ScratchDir dir;
    testing::PathOnly path(dir.path());
    const Outcome outcome = run({"orvane-no-such-program", {}, {}, {}}, [](std::string_view) {});
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.start_error, "program not found");
}

TEST(ChildProcess, DrainsMegabytesOfStandardErrorWhileReadingOutput) {
    ScratchDir dir;
    // The 4 MiB come before done and far exceed a pipe's buffer, so a reader that waited on
    // standard output alone would block the child and never see the line. None of these bytes may
    // show up among the lines.
    write_script(dir / "noisy", "head -c 4194304 /dev/zero >&2\necho done\nhead -c 1048576 /dev/zero >&2\n");
    Outcome outcome;
    const std::vector<std::string> lines = lines_of({(dir / "noisy").string(), {}, {}, {}}, &outcome);
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(lines, (std::vector<std::string>{"done"}));
}

TEST(ChildProcess, HandsOverEachLineBeforeReadingTheNext) {
    // The child waits for a file that the callback of its first line creates.
    ScratchDir dir;
    const fs::path flag = dir / "seen";
    const std::string script = "echo first; while [ ! -e '" + flag.string() + "' ]; do sleep 0.05; done; echo second";
    std::vector<std::string> lines;
    // If lines were kept until the child ended, the file would never appear and the child would
    // loop forever.
    const Outcome outcome = run_lines({"sh", {"-c", script}, {}, {}}, [&](std::string_view line) {
        lines.emplace_back(line);
        if (line == "first") write_file(flag, "");
    });
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));
}

std::set<int> open_descriptors_without_cloexec() {
    std::set<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const int flags = ::fcntl(fd, F_GETFD);
        // A descriptor closed since it was listed makes fcntl return -1 and is left out.
        if (flags >= 0 && !(flags & FD_CLOEXEC)) fds.insert(fd);
    }
    return fds;
}

TEST(ChildProcess, ConcurrentRunsNeverInheritEachOthersPipes) {
    ScratchDir dir;
    const fs::path fifo = dir / "release";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::promise<void> started;
    std::thread first([&] {
        bool signalled = false;
        // cat blocks opening the FIFO until a writer comes, which keeps this child and its pipes
        // alive during the second run.
        run_lines({"sh", {"-c", "echo started; cat '" + fifo.string() + "' >/dev/null"}, {}, {}},
                  [&](std::string_view) {
                      // A promise can be set only once; a second set_value would throw.
                      if (!signalled) started.set_value();
                      signalled = true;
                  });
    });
    started.get_future().wait();

    // What this process already lets children inherit is not held against the second run, nor are
    // the three standard streams.
    std::set<int> allowed = open_descriptors_without_cloexec();
    allowed.insert({0, 1, 2});
    std::set<int> seen;
    // $$ is the pid of the shell that was started, so the listing shows the descriptors it holds.
    run_lines({"sh", {"-c", "ls /proc/$$/fd"}, {}, {}},
              [&](std::string_view line) { seen.insert(std::stoi(std::string(line))); });

    // Opening waits until cat has the reading end, and closing gives cat its end of file. This has
    // to come before join, which would otherwise wait forever.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ::close(writer);
    first.join();
    for (const int fd : seen) EXPECT_TRUE(allowed.count(fd)) << "inherited descriptor " << fd;
}

}  // namespace
}  // namespace orvane::process
