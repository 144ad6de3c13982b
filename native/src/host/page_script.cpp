#include "host/page_script.h"

#include <webkit2/webkit2.h>

namespace orvane::host {

void run_in_page(WebKitWebView* view, const std::string& script) {
    if (view == nullptr) return;
    webkit_web_view_evaluate_javascript(view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

}  // namespace orvane::host
