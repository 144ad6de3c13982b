#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace orvane::ipc {

// Runs each task on a thread of its own (a download, the restart), at most
// `bound` at once. A task beyond the bound, or one whose thread cannot start,
// is not run: submit answers the reason, and the caller answers its call.
class ThreadLane {
public:
    // Starts `body` on a new thread; throws std::system_error when none starts.
    using Starter = std::function<void(std::function<void()> body)>;

    explicit ThreadLane(std::size_t bound, Starter start = start_detached);
    // Waits until every thread of the lane has left it: they count themselves out in it.
    ~ThreadLane();
    ThreadLane(const ThreadLane&) = delete;
    ThreadLane& operator=(const ThreadLane&) = delete;

    // The lane of the commands marked to run on their own thread.
    static ThreadLane& own_threads();
    // The restart's own lane: it never waits behind downloads that hold the one above.
    static ThreadLane& restarts();

    // No value: the task runs. Otherwise why it does not.
    std::optional<std::string> submit(std::function<void()> task);

    std::size_t running() const;
    std::size_t bound() const { return bound_; }

    static void start_detached(std::function<void()> body);

private:
    void leave();

    const std::size_t bound_;
    const Starter start_;
    mutable std::mutex mutex_;
    std::condition_variable left_;
    std::size_t running_ = 0;
};

}  // namespace orvane::ipc
