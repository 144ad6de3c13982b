#pragma once

#include <string>
#include <string_view>

namespace orvane::host {

// The name of the script message channel the page posts calls on.
inline constexpr std::string_view kBridgeChannel = "orvane";

// The document-start script that gives the top frame
// window.__ORVANE_INTERNALS__, holding `invoke_key` out of the page's reach.
std::string bridge_script(std::string_view invoke_key);

// Page expressions the host evaluates to settle a call or run a listener.
std::string settle_script(long long call_id, bool ok, std::string_view value_json);
std::string event_script(unsigned handler_id, std::string_view event_json);

}  // namespace orvane::host
