#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "commands/dialogs.h"
#include "common/log.h"
#include "host/event_registry.h"
#include "host/file_dialogs.h"
#include "host/main_thread.h"

namespace {

// Tasks posted from another thread run on the thread of the main loop, in the order posted, also
// when each post comes after the queue has run dry.
TEST(MainThread, PostsFromAnotherThreadRunOnTheLoopInOrder) {
    constexpr int kRounds = 200;
    const std::thread::id loop_thread = std::this_thread::get_id();
    std::vector<int> ran;
    std::atomic<bool> elsewhere{false};
    std::atomic<int> rounds{0};
    std::thread poster([&] {
        for (int round = 0; round < kRounds; ++round) {
            std::promise<void> drained;
            for (int i = 0; i < 3; ++i) {
                orvane::host::post_to_main([&, n = round * 3 + i] {
                    if (std::this_thread::get_id() != loop_thread) elsewhere = true;
                    ran.push_back(n);
                });
            }
            orvane::host::post_to_main([&] {
                ++rounds;
                drained.set_value();
            });
            drained.get_future().wait();
        }
    });
    // A wake that never comes ends the wait as a failure instead of a hang.
    bool gave_up = false;
    const guint deadline = g_timeout_add_seconds(
        60,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &gave_up);
    while (rounds < kRounds && !gave_up) g_main_context_iteration(nullptr, TRUE);
    ASSERT_FALSE(gave_up) << "stopped after " << rounds << " rounds";
    g_source_remove(deadline);
    poster.join();
    EXPECT_FALSE(elsewhere);
    std::vector<int> expected(kRounds * 3);
    for (int i = 0; i < kRounds * 3; ++i) expected[i] = i;
    EXPECT_EQ(ran, expected);
}

// A task that throws is a fault of its own: the loop goes on, and so do the tasks after it, in the
// same turn and in later ones.
TEST(MainThread, ATaskThatThrowsLeavesTheLoopAndTheTasksAfterItRunning) {
    std::vector<int> ran;
    bool done = false;
    orvane::host::post_to_main([] { throw std::runtime_error("a fault in a posted task"); });
    orvane::host::post_to_main([&] { ran.push_back(1); });
    orvane::host::post_to_main([&] {
        orvane::host::post_to_main([] { throw std::logic_error("another"); });
        orvane::host::post_to_main([&] {
            ran.push_back(2);
            done = true;
        });
    });
    while (!done) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace

// Once the main loop has ended, the window's event sink takes no event and
// says so; run in a child process, since the closed queue stays closed.
TEST(MainThreadDeathTest, AnEventAfterTheLoopEndedIsAnErrorOfTheSink) {
    EXPECT_EXIT(
        {
            const orvane::ipc::AppHandle app = orvane::host::EventRegistry::shared().app_handle();
            const bool taken_while_open = app->emit("build-log", {{"message", "a"}, {"type", "info"}}).ok();
            orvane::host::close_main_queue();
            const orvane::Status after = app->emit("build-log", {{"message", "b"}, {"type", "info"}});
            const bool told = !after.ok() && after.error() == "the window is closed: the event was not delivered";
            std::_Exit(taken_while_open && told ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A file dialog waits on the main loop to show it. One asked for while the loop is ending (its
// task still queued) and one asked for after it ended answer no choice, with one error line each,
// instead of holding their workers for ever.
static int ask_for_dialogs_as_the_loop_ends() {
    ::unsetenv("ORVANE_DIALOG_ANSWERS");
    orvane::host::install_file_dialogs();
    orvane::commands::DialogSettings settings{orvane::commands::DialogKind::open_file, "打开项目"};
    auto queued = std::async(std::launch::async, [&] { return orvane::commands::present_dialog(settings); });
    // nothing else posts here: the loop has work once the dialog's task is queued
    while (!g_main_context_pending(nullptr)) std::this_thread::yield();
    orvane::host::close_main_queue();
    const bool queued_none = !queued.get().has_value();
    const bool later_none = !orvane::commands::present_dialog(settings).has_value();
    orvane::log::flush();
    return queued_none && later_none ? 0 : 1;
}

TEST(MainThreadDeathTest, AFileDialogTheEndedLoopCannotShowAnswersNoChoice) {
    EXPECT_EXIT(std::_Exit(ask_for_dialogs_as_the_loop_ends()), ::testing::ExitedWithCode(0),
                "the main loop has ended: the file dialog cannot be shown(.|\\n)*the main loop has ended");
}
