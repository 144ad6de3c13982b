#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "lib.h"

namespace {

struct Outcome {
    int exit_code;
    std::string stderr_text;
};

Outcome run_without_display() {
    const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + ORVANE_EXECUTABLE + " 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string text;
    std::array<char, 512> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) text.append(buf.data(), n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

}  // namespace

TEST(Startup, FatalHostFailureExitsWith101AndSaysWhy) {
    const Outcome o = run_without_display();
    EXPECT_EQ(o.exit_code, 101);
    EXPECT_NE(o.stderr_text.find("error while running Orvane application: "), std::string::npos) << o.stderr_text;
}

// A fault that no code catches, here on a thread of its own, ends the process as a fatal stop
// does, saying what it was, rather than aborting.
TEST(Startup, AFaultNoCodeCatchesExitsWith101AndSaysWhat) {
    // The program's own threads run in this process: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            orvane::install_fatal_stop();
            std::thread([] { throw std::runtime_error("a fault nobody caught"); }).join();
        },
        ::testing::ExitedWithCode(101), "a fault nobody caught");
}
