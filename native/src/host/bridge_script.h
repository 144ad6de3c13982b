#pragma once

#include <string>
#include <string_view>

namespace orvane::host {

// The name of the script message channel calls travel on, and of the private script world that
// alone can reach it: no page script, of the app or of any frame inside it, ever sees the channel
// or the invoke key.
inline constexpr std::string_view kBridgeChannel = "orvane";
inline constexpr std::string_view kBridgeWorld = "orvane-bridge";

// The only pages the bridge scripts are injected into: top-level pages of the app's origin.
inline constexpr std::string_view kAppPagePattern = "orvane://localhost/*";

// The page's document-start script: window.__ORVANE_INTERNALS__ (invoke, listener callbacks),
// which hands the calls made in one turn of the page's script to the bridge world in one document
// event, each large text a call carries in one of its own.
std::string page_script();

// The bridge world's document-start script: it adds the invoke key, posts the call on the
// channel and hands the host's reply back to the page.
std::string bridge_world_script(std::string_view invoke_key);

// The host's reply text: "o" and the result's JSON text, or "e" and the error as a JSON string.
std::string reply_text(bool ok, std::string_view json_text);

// The one page function events are delivered through; its arguments are `handler` (a callback
// id) and `event` (the event's JSON text).
inline constexpr std::string_view kEmitFunction =
    "const bridge = window.__ORVANE_INTERNALS__; if (bridge) bridge.__emit(handler, JSON.parse(event));";

}  // namespace orvane::host
