/*
 * Hands an event to the page as named arguments of a fixed function body, so the event's text is
 * not spliced into script source.
 */
#include "host/page_script.h"

#include <webkit2/webkit2.h>

#include <string>

#include "host/bridge_script.h"

namespace orvane::host {

void emit_in_page(WebKitWebView* view, std::uint32_t handler, std::string_view event_json) {
    if (view == nullptr) return;
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert_value(&args, "handler", g_variant_new_uint32(handler));
    // A string_view need not end in a null byte, which g_variant_new_string requires.
    const std::string event(event_json);
    g_variant_dict_insert_value(&args, "event", g_variant_new_string(event.c_str()));
    const std::string body(kEmitFunction);
    // The null callback means no result or script error is reported back.
    webkit_web_view_call_async_javascript_function(view, body.c_str(), gssize(body.size()), g_variant_dict_end(&args),
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvane::host
