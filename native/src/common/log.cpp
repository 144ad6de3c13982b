#include "common/log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace orvane::log {
namespace {

constexpr std::size_t kMaxQueuedLines = 10000;
constexpr auto kExitGrace = std::chrono::milliseconds(500);
// The writer gathers the lines of a short while into one batch, so a stream of calls costs the
// callers no wake-up of the writer per line.
constexpr auto kGather = std::chrono::milliseconds(20);

struct Entry {
    int fd;
    std::string text;
};

struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Entry> queue;
    std::size_t dropped = 0;
    bool writing = false;
    bool started = false;
};

// Never destroyed: threads still running at exit may log.
Writer& writer() {
    static Writer* w = new Writer();
    return *w;
}

std::string stamped(Level level, std::string_view text) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(millis));
    static constexpr const char* kNames[] = {"INFO", "WARN", "ERROR"};
    std::string line = stamp;
    line.push_back(' ');
    line.append(kNames[int(level)]);
    line.push_back(' ');
    line.append(text);
    line.push_back('\n');
    return line;
}

void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += std::size_t(n);
    }
}

void write_lines() {
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.writing = false;
        w.idle.notify_all();
        w.wake.wait(lock, [&w] { return !w.queue.empty(); });
        w.writing = true;
        lock.unlock();
        std::this_thread::sleep_for(kGather);
        lock.lock();
        std::deque<Entry> batch;
        batch.swap(w.queue);
        const std::size_t dropped = std::exchange(w.dropped, 0);
        lock.unlock();
        if (dropped > 0)
            write_all(STDERR_FILENO, stamped(Level::warn, "[Log] " + std::to_string(dropped) +
                                                              " lines were dropped: the console was not read"));
        for (const Entry& e : batch) write_all(e.fd, e.text);
        lock.lock();
    }
}

}  // namespace

void line(Level level, std::string_view text) {
    Entry entry{level == Level::info ? STDOUT_FILENO : STDERR_FILENO, stamped(level, text)};
    Writer& w = writer();
    std::lock_guard lock(w.mutex);
    if (!w.started) {
        w.started = true;
        std::thread(write_lines).detach();
    }
    if (w.queue.size() >= kMaxQueuedLines) {
        ++w.dropped;
        return;
    }
    w.queue.push_back(std::move(entry));
    if (!w.writing) w.wake.notify_one();
}

void flush_before_exit() {
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    w.idle.wait_for(lock, kExitGrace, [&w] { return w.queue.empty() && !w.writing; });
}

}  // namespace orvane::log
