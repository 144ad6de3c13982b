#pragma once

#include "ipc/call.h"

namespace orvane::ipc {

// Called off the main thread (on the quick lane) for every application command that passed the
// host's checks. A known name: a quick body runs right here, any other moves to its own lane, and
// true is returned. Any other name: false, the call is left to the host, which answers it with the
// not-found message.
bool invoke_handler(Call&& call);

}  // namespace orvane::ipc
