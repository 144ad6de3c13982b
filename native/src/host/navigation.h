#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace orvane::host {

// Keeps the view on the app's origin: a top-level page of another origin is stopped as its load
// starts, before any answer, and never replaced by an error page; every new window is refused. A new window asked for
// an http, https or mailto address, and a refused top-level page the user reached by clicking a link, open in the
// user's default programs.
void guard_navigation(WebKitWebView* view);

}  // namespace orvane::host
