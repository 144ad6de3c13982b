#include "ipc/thread_lane.h"

#include <system_error>
#include <thread>

#include "common/log.h"
#include "common/os_error.h"

namespace orvane::ipc {
namespace {

// Far above the downloads a user starts at once.
constexpr std::size_t kOwnThreadBound = 8;
// A restart ends the program; a second one asked for meanwhile may still run.
constexpr std::size_t kRestartBound = 2;

}  // namespace

ThreadLane::ThreadLane(std::size_t bound, Starter start) : bound_(bound), start_(std::move(start)) {}

ThreadLane::~ThreadLane() {
    std::unique_lock lock(mutex_);
    left_.wait(lock, [this] { return running_ == 0; });
}

// Never destroyed: the process ends without waiting for running commands.
ThreadLane& ThreadLane::own_threads() {
    static ThreadLane* lane = new ThreadLane(kOwnThreadBound);
    return *lane;
}

ThreadLane& ThreadLane::restarts() {
    static ThreadLane* lane = new ThreadLane(kRestartBound);
    return *lane;
}

void ThreadLane::start_detached(std::function<void()> body) { std::thread(std::move(body)).detach(); }

std::size_t ThreadLane::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

// The last the thread does with the lane: once the lock is let go, the lane may be gone.
void ThreadLane::leave() {
    std::lock_guard lock(mutex_);
    --running_;
    left_.notify_all();
}

std::optional<std::string> ThreadLane::submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (running_ >= bound_) {
            return "同时进行的后台任务过多（最多 " + std::to_string(bound_) + " 个），请等待其完成后再试";
        }
        ++running_;
    }
    try {
        start_([this, task = std::move(task)]() mutable {
            // The task and what it holds are released before the thread counts itself out.
            struct Leave {
                ThreadLane& lane;
                std::function<void()>& task;
                ~Leave() {
                    task = nullptr;
                    lane.leave();
                }
            } leave{*this, task};
            task();
        });
    } catch (const std::system_error& e) {
        leave();
        log::line(log::Level::error, std::string("[Bridge] a command thread could not start: ") + e.what());
        return "无法启动后台任务: " + os_error_text(e.code());
    } catch (const std::exception& e) {
        leave();
        return std::string("无法启动后台任务: ") + e.what();
    }
    return std::nullopt;
}

}  // namespace orvane::ipc
