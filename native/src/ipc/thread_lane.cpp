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

std::optional<std::string> ThreadLane::submit(std::function<void()> task) {
    if (running_.fetch_add(1) >= bound_) {
        --running_;
        return "同时进行的后台任务过多（最多 " + std::to_string(bound_) + " 个），请等待其完成后再试";
    }
    try {
        start_([this, task = std::move(task)] {
            struct Leave {
                std::atomic<std::size_t>& running;
                ~Leave() { --running; }
            } leave{running_};
            task();
        });
    } catch (const std::system_error& e) {
        --running_;
        log::line(log::Level::error, std::string("[Bridge] a command thread could not start: ") + e.what());
        return "无法启动后台任务: " + os_error_text(e.code());
    } catch (const std::exception& e) {
        --running_;
        return std::string("无法启动后台任务: ") + e.what();
    }
    return std::nullopt;
}

}  // namespace orvane::ipc
