#include "host/main_thread.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace orvane::host {
namespace {

struct MainQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool scheduled = false;
    bool closed = false;
};

// Never destroyed: workers may still post while the process ends.
MainQueue& queue() {
    static MainQueue* q = new MainQueue();
    return *q;
}

// Takes the whole queue at once, so a burst of replies costs one lock and one turn of the loop.
gboolean drain(gpointer) {
    MainQueue& q = queue();
    for (;;) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(q.mutex);
            if (q.tasks.empty() || q.closed) {
                q.scheduled = false;
                return G_SOURCE_REMOVE;
            }
            batch.swap(q.tasks);
        }
        for (auto& task : batch) task();
    }
}

}  // namespace

void post_to_main(std::function<void()> task) {
    MainQueue& q = queue();
    std::lock_guard lock(q.mutex);
    if (q.closed) return;
    q.tasks.push_back(std::move(task));
    if (!q.scheduled) {
        q.scheduled = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
    }
}

void close_main_queue() {
    MainQueue& q = queue();
    std::lock_guard lock(q.mutex);
    q.closed = true;
    q.tasks.clear();
}

}  // namespace orvane::host
