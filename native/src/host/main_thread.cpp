#include "host/main_thread.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace orvane::host {
namespace {

std::mutex g_mutex;
std::deque<std::function<void()>> g_queue;
bool g_scheduled = false;

gboolean drain(gpointer) {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(g_mutex);
            if (g_queue.empty()) {
                g_scheduled = false;
                return G_SOURCE_REMOVE;
            }
            task = std::move(g_queue.front());
            g_queue.pop_front();
        }
        task();
    }
}

}  // namespace

// A single queue drained by one idle source keeps replies and events in the
// order they were posted, whichever thread posted them.
void post_to_main(std::function<void()> task) {
    std::lock_guard lock(g_mutex);
    g_queue.push_back(std::move(task));
    if (!g_scheduled) {
        g_scheduled = true;
        g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
    }
}

}  // namespace orvane::host
