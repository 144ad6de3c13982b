#pragma once

#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace orvane::host {

// Sent to the page when the user picks the menu's reload while the page listens; the page asks
// about unsaved work and reloads itself if the user agrees. Without a listener the menu reloads.
inline constexpr std::string_view kReloadRequestedEvent = "window-reload-requested";

// Keeps the view on the app's origin: a top-level page of another origin is stopped as its load
// starts, before any answer, and never replaced by an error page, and once the editor's page is
// shown no other load of it is let through but a reload the page asks for itself; every new
// window is refused. A new window asked for an http, https or mailto address, and a refused
// top-level page the user reached by clicking a link, open in the user's default programs.
void guard_navigation(WebKitWebView* view);

}  // namespace orvane::host
