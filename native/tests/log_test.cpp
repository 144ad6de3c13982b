#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "common/log.h"

namespace {

// Runs `body` in a child whose standard output and error are pipes; gives what each received.
template <class Body>
std::pair<std::string, std::string> logged_by_child(Body body) {
    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        body();
        orvane::log::flush_before_exit();
        ::_exit(0);
    }
    ::close(out[1]);
    ::close(err[1]);
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        char buf[4096];
        for (ssize_t n; (n = ::read(i == 0 ? out[0] : err[0], buf, sizeof buf)) > 0;) texts[i].append(buf, size_t(n));
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
    int unread[2];
    ASSERT_EQ(::pipe(unread), 0);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(unread[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(err[0]);
        ::close(err[1]);
        for (int i = 0; i < 50000; ++i)
            orvane::log::line(orvane::log::Level::info, "a line of a command that nobody reads: " + std::to_string(i));
        orvane::log::line(orvane::log::Level::warn, "still answering");
        orvane::log::flush_before_exit();
        ::_exit(0);
    }
    ::close(err[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(unread[0]);
    ::close(unread[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(text.find("WARN still answering\n"), std::string::npos) << text;
}
