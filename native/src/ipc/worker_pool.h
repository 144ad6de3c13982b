#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace orvane::ipc {

// Runs command tasks off the main thread. A task that blocks (an open dialog, an npm build)
// holds its thread, so the pool starts another thread whenever no idle one is left, up to its
// bound; tasks beyond the bound wait in the order they came. Surplus idle threads leave after a
// while.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t max_threads) : max_threads_(max_threads) {}

    // The lane of the quick commands.
    static WorkerPool& shared();
    // The lane of the bodies that wait on the user or on a child program (dialogs, npm), so that
    // however many of them block, the quick commands keep their own threads.
    static WorkerPool& blocking();

    void submit(std::function<void()> task);

    std::size_t thread_count();

private:
    void work();

    const std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::size_t idle_ = 0;
    std::size_t threads_ = 0;
};

}  // namespace orvane::ipc
