#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "common/log.h"

extern char** environ;

namespace {

constexpr const char* kChildMark = "ORVANE_LOG_TEST_CHILD";
// Where the child finds the test's streams; its own standard streams take the test program's
// report, which the test does not read.
constexpr int kChildOut = 100;
constexpr int kChildErr = 101;

// In the fresh process started below: runs the body there, on the streams the test gave it, and
// ends it. The process runs only the one test that started it.
template <class Body>
void run_if_child(Body body) {
    if (std::getenv(kChildMark) == nullptr) return;
    ::dup2(kChildOut, STDOUT_FILENO);
    ::dup2(kChildErr, STDERR_FILENO);
    ::close(kChildOut);
    ::close(kChildErr);
    body();
    orvane::log::flush_before_exit();
    ::_exit(0);
}

// Starts this test program afresh, running only the current test, with standard output and
// error on `out` and `err`. A fork of this process would not do: it would inherit locks held
// by the threads of the tests before (the C library's time-zone lock among them), and hang.
pid_t start_child(int out, int err) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> args{"native_tests",
                                  std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    std::vector<std::string> env_items{std::string(kChildMark) + "=1"};
    for (char** e = environ; *e; ++e) env_items.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env_items) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, kChildOut);
    posix_spawn_file_actions_adddup2(&actions, err, kChildErr);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    EXPECT_EQ(::posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

std::string read_to_end(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(fd);
    return text;
}

void expect_clean_end(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Runs `body` in a child whose standard output and error are pipes; gives what each received.
template <class Body>
std::pair<std::string, std::string> logged_by_child(Body body) {
    run_if_child(body);
    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t child = start_child(out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    // Standard error is small here: reading standard output first never stalls the child.
    std::string texts[2] = {read_to_end(out[0]), read_to_end(err[0])};
    expect_clean_end(child);
    return {texts[0], texts[1]};
}

}  // namespace

TEST(Log, LinesCarryTheirTimeAndLevelOnTheirStream) {
    const auto [out, err] = logged_by_child([] {
        orvane::log::line(orvane::log::Level::info, "[Commands] 文件存在检查: / -> true");
        orvane::log::line(orvane::log::Level::warn, "[Bridge] dropped");
        orvane::log::line(orvane::log::Level::error, "[Bridge] failed");
    });
    const std::string stamp = R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z )";
    EXPECT_TRUE(std::regex_match(out, std::regex(stamp + "INFO \\[Commands\\] 文件存在检查: / -> true\n"))) << out;
    EXPECT_TRUE(std::regex_match(
        err, std::regex(stamp + "WARN \\[Bridge\\] dropped\n" + stamp + "ERROR \\[Bridge\\] failed\n")))
        << err;
}

// With standard output a pipe nobody reads, logging goes on returning, and what could not be
// written is counted rather than waited for; standard error is not held up.
TEST(Log, AStreamNobodyReadsNeverBlocksTheCallers) {
    run_if_child([] {
        for (int i = 0; i < 50000; ++i)
            orvane::log::line(orvane::log::Level::info, "a line of a command that nobody reads: " + std::to_string(i));
        orvane::log::line(orvane::log::Level::warn, "still answering");
    });
    int unread[2];
    ASSERT_EQ(::pipe(unread), 0);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = start_child(unread[1], err[1]);
    ::close(err[1]);
    const std::string text = read_to_end(err[0]);
    expect_clean_end(child);
    ::close(unread[0]);
    ::close(unread[1]);
    EXPECT_NE(text.find("WARN still answering\n"), std::string::npos) << text;
}
