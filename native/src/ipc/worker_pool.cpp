#include "ipc/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "common/log.h"

namespace orvane::ipc {
namespace {

constexpr std::size_t kKeptThreads = 4;
// Far above what a user keeps waiting at once, far below what a flood of calls would ask for.
constexpr std::size_t kMaxThreadsPerLane = 64;
constexpr auto kIdleLinger = std::chrono::seconds(30);
// Far longer than a quick body takes, and than a busy machine keeps a runnable thread waiting;
// short enough that a slow body holds the calls behind it up only briefly.
constexpr auto kStall = std::chrono::milliseconds(100);

bool start(std::function<void()> run) {
    try {
        std::thread(std::move(run)).detach();
        return true;
    } catch (const std::system_error& e) {
        log::line(log::Level::error, std::string("[Bridge] a worker thread could not start: ") + e.what());
        return false;
    }
}

}  // namespace

// Never destroyed: the process ends without waiting for running commands.
WorkerPool& WorkerPool::shared() {
    static WorkerPool* pool = new WorkerPool(kMaxThreadsPerLane, Growth::when_stalled);
    return *pool;
}

WorkerPool& WorkerPool::blocking() {
    static WorkerPool* pool = new WorkerPool(kMaxThreadsPerLane, Growth::at_once);
    return *pool;
}

void WorkerPool::submit(std::function<void()> task) {
    Sleeper* woken;
    {
        std::lock_guard lock(mutex_);
        enqueue(std::move(task));
        woken = claim_wake();
    }
    // Outside the lock: the worker woken does not wait for it again.
    if (woken) woken->wake.release();
}

void WorkerPool::submit_all(std::vector<std::function<void()>> tasks) {
    if (tasks.empty()) return;
    Sleeper* woken;
    {
        std::lock_guard lock(mutex_);
        for (auto& task : tasks) enqueue(std::move(task));
        woken = claim_wake();
    }
    if (woken) woken->wake.release();
}

// Called with the lock held. One wake at a time: while a woken worker has not yet taken its task,
// it will also see the tasks that came since, and it wakes the next worker itself while tasks
// still wait. The worker that fell asleep last is woken first, so calls one after another run on
// the thread whose caches they left warm.
WorkerPool::Sleeper* WorkerPool::claim_wake() {
    if (queue_.empty() || waking_ > 0 || sleepers_.empty()) return nullptr;
    ++waking_;
    Sleeper* woken = sleepers_.back();
    sleepers_.pop_back();
    return woken;
}

// Called with the lock held.
void WorkerPool::enqueue(std::function<void()> task) {
    queue_.push_back(std::move(task));
    if (queue_.size() <= idle_ || threads_ >= max_threads_) return;
    if (growth_ == Growth::at_once || threads_ < kKeptThreads) return start_thread();
    if (!watcher_started_) {
        watcher_started_ = start([this] { watch(); });
    } else if (watcher_parked_ && idle_ == 0) {
        backed_up_.notify_one();
    }
}

// Called with the lock held.
void WorkerPool::start_thread() {
    ++threads_;
    if (!start([this] { work(); })) --threads_;
}

std::size_t WorkerPool::thread_count() {
    std::lock_guard lock(mutex_);
    return threads_;
}

void WorkerPool::work() {
    Sleeper self;
    std::unique_lock lock(mutex_);
    for (;;) {
        while (queue_.empty()) {
            ++idle_;
            sleepers_.push_back(&self);
            lock.unlock();
            bool woken = self.wake.try_acquire_for(kIdleLinger);
            lock.lock();
            if (!woken) {
                const auto at = std::find(sleepers_.begin(), sleepers_.end(), &self);
                if (at != sleepers_.end()) {
                    sleepers_.erase(at);
                } else {
                    // Claimed just as the wait ran out: the wake is on its way.
                    self.wake.acquire();
                    woken = true;
                }
            }
            --idle_;
            if (woken) --waking_;
            if (!woken && threads_ > kKeptThreads) {
                --threads_;
                return;
            }
        }
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        ++taken_;
        Sleeper* next = claim_wake();
        if (!queue_.empty() && idle_ == 0 && watcher_parked_) backed_up_.notify_one();
        lock.unlock();
        if (next) next->wake.release();
        try {
            task();
        } catch (const std::exception& e) {
            log::line(log::Level::error, std::string("[Bridge] command task ended abnormally: ") + e.what());
        }
        task = nullptr;
        lock.lock();
    }
}

// Sleeps while the queue is empty or a thread is idle; while every thread is busy and tasks
// wait, it looks once per stall period and adds one thread if none of them was taken meanwhile.
void WorkerPool::watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
        watcher_parked_ = true;
        backed_up_.wait(lock, [this] { return !queue_.empty() && idle_ == 0; });
        watcher_parked_ = false;
        const std::size_t seen = taken_;
        lock.unlock();
        std::this_thread::sleep_for(kStall);
        lock.lock();
        if (!queue_.empty() && idle_ == 0 && taken_ == seen && threads_ < max_threads_) start_thread();
    }
}

}  // namespace orvane::ipc
