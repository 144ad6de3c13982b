#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace orvane::host {

// Keeps the view on the app's origin: a top-level page of another origin is refused, and so is
// every new window. A new window asked for an http, https or mailto address, and a refused
// top-level page the user reached by clicking a link, open in the user's default programs.
void guard_navigation(WebKitWebView* view);

}  // namespace orvane::host
