#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/log.h"

extern char** environ;

// Runs a test's body in a fresh process of this test program, for a body that must own its
// process (its standard streams, its end). A fork of the test program would not do: it would
// inherit locks held by the threads of the tests before (the C library's time-zone lock among
// them) and hang.
namespace fresh_process {

constexpr const char* kChildMark = "ORVANE_FRESH_TEST_PROCESS";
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
// error on `out` and `err` and `extra_env` ("NAME=value") added to the environment.
inline pid_t start_child(int out, int err, const std::vector<std::string>& extra_env = {}) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> args{"native_tests",
                                  std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
    std::vector<std::string> env_items{std::string(kChildMark) + "=1"};
    env_items.insert(env_items.end(), extra_env.begin(), extra_env.end());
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

}  // namespace fresh_process
