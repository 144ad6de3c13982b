#pragma once

#include <string>

#include "config/app_config.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace orvane::host {

// What a running host offers to the layers above it.
struct HostHooks {
    // Called once the web view exists, before the first page loads, so the
    // bridge can attach its script and message handler.
    void (*attach)(WebKitWebView* view, WebKitUserContentManager* content, void* data) = nullptr;
    void* data = nullptr;
};

// Starts GTK, opens the configured window with its web view and runs the
// event loop. Returns the process exit code: 0 when the window was closed,
// 101 after a fatal failure (its text already on standard error).
int run_host(const GeneratedContext& context, const HostHooks& hooks = {});

}  // namespace orvane::host
