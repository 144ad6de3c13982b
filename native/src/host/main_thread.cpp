#include "host/main_thread.h"

#include <glib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "host/guarded.h"

namespace orvane::host {
namespace {

struct MainQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    // The wake is written and not yet read: later posts add to the queue without another.
    bool signalled = false;
    bool closed = false;
    std::vector<std::function<void()>> on_close;
    int wake_fd = -1;
};

gboolean drain(GSource*, GSourceFunc, gpointer);

GSourceFuncs kQueueSourceFuncs = {nullptr, nullptr, drain, nullptr, nullptr, nullptr};

// Never destroyed: workers may still post while the process ends. A source of its own, polled on
// its own eventfd, stays attached for good: a post neither makes nor attaches a source, nor
// takes the main context's lock, which the main loop holds through much of each turn.
MainQueue& queue() {
    static MainQueue* q = [] {
        auto* made = new MainQueue();
        made->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        GSource* source = g_source_new(&kQueueSourceFuncs, sizeof(GSource));
        g_source_set_name(source, "orvane main queue");
        g_source_add_unix_fd(source, made->wake_fd, G_IO_IN);
        g_source_attach(source, nullptr);
        g_source_unref(source);
        return made;
    }();
    return *q;
}

// Takes the whole queue at once, so a burst of replies costs one lock and one turn of the loop.
gboolean drain(GSource*, GSourceFunc, gpointer) {
    MainQueue& q = queue();
    std::uint64_t count;
    while (read(q.wake_fd, &count, sizeof count) < 0 && errno == EINTR) {}
    for (;;) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(q.mutex);
            if (q.tasks.empty() || q.closed) {
                q.signalled = false;
                return G_SOURCE_CONTINUE;
            }
            batch.swap(q.tasks);
        }
        for (auto& task : batch) {
            try {
                task();
            } catch (...) {
                log_fault("a task posted to the main loop");
            }
        }
    }
}

}  // namespace

bool post_to_main(std::function<void()> task) {
    MainQueue& q = queue();
    std::lock_guard lock(q.mutex);
    if (q.closed) return false;
    q.tasks.push_back(std::move(task));
    if (!q.signalled) {
        q.signalled = true;
        const std::uint64_t one = 1;
        while (write(q.wake_fd, &one, sizeof one) < 0 && errno == EINTR) {}
    }
    return true;
}

void close_main_queue() {
    MainQueue& q = queue();
    std::deque<std::function<void()>> dropped;
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(q.mutex);
        q.closed = true;
        dropped.swap(q.tasks);
        callbacks.swap(q.on_close);
    }
    // outside the lock: a dropped task or a callback may post, and is refused
    dropped.clear();
    for (auto& callback : callbacks) callback();
}

void when_main_queue_closes(std::function<void()> callback) {
    MainQueue& q = queue();
    {
        std::lock_guard lock(q.mutex);
        if (!q.closed) {
            q.on_close.push_back(std::move(callback));
            return;
        }
    }
    callback();
}

}  // namespace orvane::host
