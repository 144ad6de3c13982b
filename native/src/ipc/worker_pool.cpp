#include "ipc/worker_pool.h"

#include <chrono>
#include <string>
#include <thread>

#include "common/log.h"

namespace orvane::ipc {
namespace {

constexpr std::size_t kKeptThreads = 4;
// Far above what a user keeps waiting at once, far below what a flood of calls would ask for.
constexpr std::size_t kMaxThreadsPerLane = 64;
constexpr auto kIdleLinger = std::chrono::seconds(30);

}  // namespace

// Never destroyed: the process ends without waiting for running commands.
WorkerPool& WorkerPool::shared() {
    static WorkerPool* pool = new WorkerPool(kMaxThreadsPerLane);
    return *pool;
}

WorkerPool& WorkerPool::blocking() {
    static WorkerPool* pool = new WorkerPool(kMaxThreadsPerLane);
    return *pool;
}

void WorkerPool::submit(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    if (queue_.size() > idle_ && threads_ < max_threads_) {
        ++threads_;
        std::thread([this] { work(); }).detach();
    } else {
        wake_.notify_one();
    }
}

std::size_t WorkerPool::thread_count() {
    std::lock_guard lock(mutex_);
    return threads_;
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (queue_.empty()) {
            ++idle_;
            const bool woken = wake_.wait_for(lock, kIdleLinger, [this] { return !queue_.empty(); });
            --idle_;
            if (!woken && threads_ > kKeptThreads) {
                --threads_;
                return;
            }
        }
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            log::line(log::Level::error, std::string("[Bridge] command task ended abnormally: ") + e.what());
        }
        task = nullptr;
        lock.lock();
    }
}

}  // namespace orvane::ipc
