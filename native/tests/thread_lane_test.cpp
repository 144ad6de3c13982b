#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <latch>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ipc/thread_lane.h"

namespace {

using orvane::ipc::ThreadLane;

// A burst far past the bound runs only as many tasks as the bound allows at
// once; the others are refused at once with a reason, and run nothing.
TEST(ThreadLane, ABurstBeyondTheBoundIsRefusedNotQueuedOrThreaded) {
    constexpr std::size_t kBound = 4;
    constexpr int kBurst = 3000;
    std::latch finished(kBound);
    // Counts a task as over once its thread is done with it.
    ThreadLane lane(kBound, [&finished](std::function<void()> body) {
        std::thread([body = std::move(body), &finished] {
            body();
            finished.count_down();
        }).detach();
    });
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> ran{0};
    std::vector<std::string> refusals;
    for (int i = 0; i < kBurst; ++i) {
        if (std::optional<std::string> refused = lane.submit([&ran, opened] {
                ++ran;
                opened.wait();
            })) {
            refusals.push_back(*refused);
        }
        ASSERT_LE(lane.running(), kBound);
    }
    EXPECT_EQ(refusals.size(), kBurst - kBound);
    for (const std::string& text : refusals) EXPECT_EQ(text, "同时进行的后台任务过多（最多 4 个），请等待其完成后再试");
    gate.set_value();
    finished.wait();
    EXPECT_EQ(ran.load(), int(kBound));

    // Slots come back as tasks end: the lane takes new work again.
    EXPECT_EQ(lane.running(), 0u);
    std::promise<void> later;
    EXPECT_FALSE(lane.submit([&later] { later.set_value(); }));
    later.get_future().wait();
}

// A thread the system refuses is a reason, never an exception, and leaves
// its slot free.
TEST(ThreadLane, AThreadThatCannotStartIsAReason) {
    bool refuse = true;
    ThreadLane lane(1, [&refuse](std::function<void()> body) {
        if (refuse) throw std::system_error(EAGAIN, std::system_category(), "thread");
        std::thread(std::move(body)).detach();
    });
    bool ran = false;
    const std::optional<std::string> refused = lane.submit([&ran] { ran = true; });
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "无法启动后台任务: Resource temporarily unavailable (os error 11)");
    EXPECT_FALSE(ran);
    EXPECT_EQ(lane.running(), 0u);

    refuse = false;
    std::promise<void> done;
    EXPECT_FALSE(lane.submit([&done] { done.set_value(); }));
    done.get_future().wait();
}

}  // namespace
