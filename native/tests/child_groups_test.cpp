#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "fresh_process.h"
#include "process/child_groups.h"
#include "process/child_process.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordVar = "ORVANE_TEST_GRANDCHILD_FILE";
constexpr const char* kEndVar = "ORVANE_TEST_PROGRAM_END";
// A state waited for on a loaded machine: generous, and left as soon as it holds.
constexpr auto kPatience = std::chrono::seconds(120);

template <class Condition>
bool wait_for(Condition holds) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(") ");
    return end != std::string::npos && text[end + 2] != 'Z' && text[end + 2] != 'X';
}

fs::path seen_mark(const fs::path& record) { return fs::path(record.string() + ".seen"); }

// The program of the test, in a fresh process: it starts a child the way a build starts npm, and
// that child one of its own (as npm starts Vite), and then ends as the test asks.
void play_the_program() {
    orvane::process::start_watchdog();
    const fs::path record = std::getenv(kRecordVar);
    std::thread([record] {
        orvane::process::run(
            {"/bin/sh", {"-c", "sleep 600 & echo $! > \"$0.part\" && mv \"$0.part\" \"$0\"; wait", record.string()}},
            [](std::string_view) {});
    }).detach();
    wait_for([&] { return fs::exists(record); });
    if (std::string(std::getenv(kEndVar)) == "killed") ::pause();
    // It leaves once the test has seen the grandchild run, so it never ends before being looked at.
    wait_for([&] { return fs::exists(seen_mark(record)); });
}

}  // namespace

// However the program ends, on its own or killed hard, what its children started ends with it.
TEST(ChildGroups, TheChildrenOfAProgramEndWithItHoweverItEnds) {
    fresh_process::run_if_child(play_the_program);
    for (const std::string end : {"exits", "killed"}) {
        SCOPED_TRACE(end);
        ScratchDir dir;
        const fs::path record = dir / "grandchild";
        const int null = ::open("/dev/null", O_WRONLY);
        const pid_t program = fresh_process::start_child(
            null, null, {std::string(kRecordVar) + "=" + record.string(), std::string(kEndVar) + "=" + end});
        ::close(null);
        ASSERT_TRUE(wait_for([&] { return fs::exists(record); }));
        const pid_t grandchild = std::stoi(read_file(record));
        ASSERT_TRUE(running(grandchild));
        std::ofstream{seen_mark(record)};
        if (end == "killed") ::kill(program, SIGKILL);
        int status = 0;
        ::waitpid(program, &status, 0);
        EXPECT_TRUE(wait_for([&] { return !running(grandchild); }));
        ::kill(grandchild, SIGKILL);
    }
}
