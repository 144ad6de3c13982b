#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace orvane::ipc {

// Runs command tasks off the main thread. A task that blocks (an open
// dialog, an npm build) holds its thread, so the pool starts another thread
// whenever no idle one is left; surplus idle threads leave after a while.
class WorkerPool {
public:
    static WorkerPool& shared();

    void submit(std::function<void()> task);

    std::size_t thread_count();

private:
    WorkerPool() = default;
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::size_t idle_ = 0;
    std::size_t threads_ = 0;
};

}  // namespace orvane::ipc
