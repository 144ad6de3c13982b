#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <vector>

namespace orvane::ipc {

// Runs command tasks off the main thread; tasks beyond the bound wait in the order they came.
// Surplus idle threads leave after a while.
class WorkerPool {
public:
    // When the pool starts another thread. `at_once`: whenever no idle one is left, because each
    // task may block (an open dialog, an npm build) and hold its thread. `when_stalled`: only when
    // no queued task has been taken for a moment, so a burst of quick tasks drains on the threads
    // already awake, while a body that turns out slow still cannot hold up the ones behind it.
    enum class Growth { at_once, when_stalled };

    explicit WorkerPool(std::size_t max_threads, Growth growth = Growth::at_once)
        : max_threads_(max_threads), growth_(growth) {}
    // Its threads use the pool until they leave, which an idle one does only after a while, so a pool
    // is made once and kept for the life of the process, never destroyed.
    ~WorkerPool() = delete;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The lane of the quick commands.
    static WorkerPool& shared();
    // The lane of the bodies that wait on the user or on a child program (dialogs, npm), so that
    // however many of them block, the quick commands keep their own threads.
    static WorkerPool& blocking();

    void submit(std::function<void()> task);
    // Hands many tasks over under one lock and with at most one wake: an awake worker takes the
    // next task itself and wakes a sleeping one only while tasks are still waiting.
    void submit_all(std::vector<std::function<void()>> tasks);

    std::size_t thread_count();

private:
    // A worker asleep, until it is woken or has waited long enough to leave.
    struct Sleeper {
        std::binary_semaphore wake{0};
    };

    void enqueue(std::function<void()> task);
    Sleeper* claim_wake();
    void start_thread();
    void work();
    void watch();

    const std::size_t max_threads_;
    const Growth growth_;
    std::mutex mutex_;
    std::condition_variable backed_up_;
    std::deque<std::function<void()>> queue_;
    // Asleep, the last to fall asleep at the back; `idle_` counts them and the woken ones that have
    // not yet taken a task (`waking_`, at most one).
    std::vector<Sleeper*> sleepers_;
    std::size_t idle_ = 0;
    std::size_t waking_ = 0;
    std::size_t threads_ = 0;
    // Tasks taken so far: the watcher's sign that the queue moves.
    std::size_t taken_ = 0;
    bool watcher_started_ = false;
    bool watcher_parked_ = false;
};

}  // namespace orvane::ipc
