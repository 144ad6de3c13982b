#pragma once

#include "config/access_table.h"
#include "ipc/call.h"

typedef struct _WebKitWebView WebKitWebView;

namespace orvane {
struct GeneratedContext;
}

namespace orvane::host {

// The context whose access-control authority checks every host command; set before the host runs.
void use_plugin_context(const GeneratedContext& context);

// Who issued a call: the labels and origin the access check reads, and the view it came from.
struct PluginCaller {
    acl::Caller who;
    WebKitWebView* view = nullptr;
};

// Runs one of the host's own commands, named "plugin:<group>|<command>", after the access check:
// window and event commands on the main thread, the others on the worker pool. The answer goes
// through the call's responder.
void dispatch_plugin_command(ipc::Call call, const PluginCaller& caller);

}  // namespace orvane::host
