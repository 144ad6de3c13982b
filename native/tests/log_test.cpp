#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "common/log.h"
#include "fresh_process.h"

namespace {

using fresh_process::run_if_child;
using fresh_process::start_child;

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
