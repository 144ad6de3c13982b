#pragma once

#include <span>

#include "host/plugin_group.h"

namespace orvane::host {

// The app group: the application's name, version and identifier, and the host's own version.
std::span<const PluginCommand> app_group_commands();

}  // namespace orvane::host
