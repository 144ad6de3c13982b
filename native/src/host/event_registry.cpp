/*
 * Keeps the page's listeners by event name and runs one page call for each listener when an event
 * is delivered. Native code emits through the AppHandle, which queues the delivery for the main
 * thread; code already on that thread calls deliver directly. Both end in the same loop, which
 * uses the view last given to set_view.
 */
#include "host/event_registry.h"

#include <algorithm>

#include "host/main_thread.h"
#include "host/page_script.h"
#include "ipc/reply.h"

namespace orvane::host {
namespace {

class WindowEvents final : public ipc::EventSink {
public:
    Status emit(std::string_view event, const nlohmann::json& payload) override {
        // The name and payload are copied, since the caller's may be gone when the main thread
        // gets here. Success means queued, not yet delivered.
        const bool taken =
            post_to_main([event = std::string(event), payload] { EventRegistry::shared().deliver(event, payload); });
        if (!taken) return fail("the window is closed: the event was not delivered");
        return nullptr;
    }
};

}  // namespace

// Never destroyed: commands still running while the process ends may emit.
EventRegistry& EventRegistry::shared() {
    static EventRegistry* registry = new EventRegistry();
    return *registry;
}

void EventRegistry::set_view(WebKitWebView* view) { view_ = view; }

std::uint32_t EventRegistry::listen(const std::string& event, std::uint32_t handler) {
    // The counter runs on through clear(), so a late unlisten from an earlier page does not hit a
    // new listener.
    const std::uint32_t id = next_id_++;
    listeners_[event].push_back({id, handler});
    return id;
}

void EventRegistry::unlisten(const std::string& event, std::uint32_t event_id) {
    const auto it = listeners_.find(event);
    if (it == listeners_.end()) return;
    std::erase_if(it->second, [event_id](const Listener& l) { return l.id == event_id; });
    // has_listener tests only for the key, so an emptied list must go.
    if (it->second.empty()) listeners_.erase(it);
}

bool EventRegistry::has_listener(std::string_view event) const { return listeners_.find(event) != listeners_.end(); }

void EventRegistry::clear() { listeners_.clear(); }

void EventRegistry::deliver(const std::string& event, const nlohmann::json& payload) {
    const auto it = listeners_.find(event);
    if (it == listeners_.end()) return;
    for (const Listener& l : it->second) {
        const nlohmann::json message = {{"event", event}, {"id", l.id}, {"payload", payload}};
        emit_in_page(view_, l.handler, ipc::json_text(message));
    }
}

ipc::AppHandle EventRegistry::app_handle() {
    static const ipc::AppHandle handle = std::make_shared<WindowEvents>();
    return handle;
}

}  // namespace orvane::host
