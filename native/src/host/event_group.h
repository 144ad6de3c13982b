#pragma once

#include <span>

#include "host/plugin_group.h"

namespace orvane::host {

// The event group: the page's listeners, and events the page sends to them.
std::span<const PluginCommand> event_group_commands();

}  // namespace orvane::host
