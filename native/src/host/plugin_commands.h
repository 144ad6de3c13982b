#pragma once

#include "ipc/call.h"

namespace orvane::host {

// Runs one of the host's own commands, named "plugin:<group>|<command>", on
// the main thread and answers it through the call's responder.
void dispatch_plugin_command(ipc::Call call);

}  // namespace orvane::host
