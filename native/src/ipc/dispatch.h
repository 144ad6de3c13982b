#pragma once

#include "ipc/call.h"

namespace orvane::ipc {

// Called on the main thread for every application command that passed the
// host's checks. A known name: the call moves into a task on the worker pool
// and true is returned at once. Any other name: false, the call is left to
// the host, which answers it with the not-found message.
bool invoke_handler(Call&& call);

}  // namespace orvane::ipc
