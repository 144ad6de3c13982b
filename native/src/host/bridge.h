#pragma once

#include "host/app_host.h"

namespace orvane::host {

// Hooks that attach the command bridge to the web view: the injected page
// script, the script message channel and the answers.
HostHooks bridge_hooks();

}  // namespace orvane::host
