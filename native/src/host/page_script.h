#pragma once

#include <cstdint>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace orvane::host {

// Runs the page listener `handler` with the event whose JSON text is `event_json`, through the
// page's one fixed event function; main thread only.
void emit_in_page(WebKitWebView* view, std::uint32_t handler, std::string_view event_json);

}  // namespace orvane::host
