#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace orvane::host {

// Evaluates a script in the page's main world; main thread only.
void run_in_page(WebKitWebView* view, const std::string& script);

}  // namespace orvane::host
