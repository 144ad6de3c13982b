/*
 * Queues console lines in memory and lets one detached thread per stream write them in batches, so
 * a caller of line() waits for a mutex but not for the console. A line is stamped, queued under
 * its writer's mutex and, if that writer is asleep, signalled; flush waits on the same state. The
 * mutex guards the queue, the drop count and the flags, and is released during each write.
 */
#include "common/log.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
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

// One writer per stream, so a standard output nobody reads never holds up standard error.
struct Writer {
    explicit Writer(int stream) : fd(stream) {}
    const int fd;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::string> queue;
    std::size_t dropped = 0;
    // True while a batch is being gathered or written: an empty queue alone does not mean that the
    // lines are out.
    bool writing = false;
    bool started = false;
};

Writer* g_writers[2] = {nullptr, nullptr};

// A forked child has no writer threads: it starts its own, from an empty queue.
void register_fork_handlers() {
    // Holding both mutexes across the fork gives the child a settled copy of the queues. The other
    // code here holds one of them at a time, so this locking order cannot clash with it.
    pthread_atfork(
        [] {
            for (Writer* w : g_writers) w->mutex.lock();
        },
        [] {
            for (Writer* w : g_writers) w->mutex.unlock();
        },
        [] {
            for (Writer* w : g_writers) {
                // The parent still writes these lines; kept in the child, they would be printed
                // twice.
                w->queue.clear();
                w->dropped = 0;
                w->writing = false;
                w->started = false;
                w->mutex.unlock();
            }
        });
}

// Never destroyed: threads still running at exit may log.
Writer& writer(int fd) {
    // The initializer runs once, even when first calls race. The handlers are registered last
    // because they dereference both writers.
    static const bool created = [] {
        g_writers[0] = new Writer(STDOUT_FILENO);
        g_writers[1] = new Writer(STDERR_FILENO);
        register_fork_handlers();
        return true;
    }();
    (void)created;
    return *g_writers[fd == STDOUT_FILENO ? 0 : 1];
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
    // Indexed by Level, so the order must match its enumerators.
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
        // An interrupted write is retried, while another error gives up the rest of the text. A
        // short write, say 60 of 100 bytes, goes on from byte 60.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += std::size_t(n);
    }
}

void write_lines(Writer& w) {
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.writing = false;
        w.idle.notify_all();
        // The predicate is tested before sleeping, so lines queued during the last write are
        // picked up although line() sent no signal for them.
        w.wake.wait(lock, [&w] { return !w.queue.empty(); });
        w.writing = true;
        lock.unlock();
        std::this_thread::sleep_for(kGather);
        lock.lock();
        std::deque<std::string> batch;
        batch.swap(w.queue);
        // Taken under the same lock as the batch, so each dropped line is reported once.
        const std::size_t dropped = std::exchange(w.dropped, 0);
        lock.unlock();
        // Written directly: through line() the notice would join a queue again, and always that of
        // standard error.
        if (dropped > 0)
            write_all(w.fd, stamped(Level::warn, "[Log] " + std::to_string(dropped) +
                                                     " lines were dropped: the console was not read"));
        std::string text;
        for (const std::string& line : batch) text.append(line);
        write_all(w.fd, text);
        lock.lock();
    }
}

}  // namespace

void line(Level level, std::string_view text) {
    // Stamped before the lock is taken, so the time is that of the call and formatting holds up no
    // other thread.
    std::string entry = stamped(level, text);
    Writer& w = writer(level == Level::info ? STDOUT_FILENO : STDERR_FILENO);
    std::lock_guard lock(w.mutex);
    if (!w.started) {
        w.started = true;
        std::thread(write_lines, std::ref(w)).detach();
    }
    // The batch in the writer's hands does not count: up to 10000 further lines can wait behind
    // it.
    if (w.queue.size() >= kMaxQueuedLines) {
        ++w.dropped;
        return;
    }
    w.queue.push_back(std::move(entry));
    if (!w.writing) w.wake.notify_one();
}

bool flush(std::chrono::steady_clock::time_point deadline) {
    bool written = true;
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        Writer& w = writer(fd);
        std::unique_lock lock(w.mutex);
        const auto done = [&w] { return w.queue.empty() && !w.writing; };
        if (deadline == std::chrono::steady_clock::time_point::max()) {
            w.idle.wait(lock, done);
        } else {
            // The deadline is a point in time shared by both streams. The wait stands left of &&
            // so that standard error is still waited for after standard output has failed.
            written = w.idle.wait_until(lock, deadline, done) && written;
        }
    }
    return written;
}

void flush_before_exit() { flush(std::chrono::steady_clock::now() + kExitGrace); }

}  // namespace orvane::log
