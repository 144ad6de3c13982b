#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/event_sink.h"

typedef struct _WebKitWebView WebKitWebView;

namespace orvane::host {

// The page's event listeners. Touched on the main thread only: native emits
// hop there first, so events and replies reach the page in one FIFO order.
class EventRegistry {
public:
    static EventRegistry& shared();

    void set_view(WebKitWebView* view);

    std::uint32_t listen(const std::string& event, std::uint32_t handler);
    void unlisten(const std::string& event, std::uint32_t event_id);
    bool has_listener(std::string_view event) const;
    // A new page brings its own callbacks; the old ones are gone.
    void clear();

    void deliver(const std::string& event, const nlohmann::json& payload);

    // The application handle command bodies receive.
    ipc::AppHandle app_handle();

private:
    struct Listener {
        std::uint32_t id;
        std::uint32_t handler;
    };
    WebKitWebView* view_ = nullptr;
    std::uint32_t next_id_ = 0;
    std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
};

}  // namespace orvane::host
