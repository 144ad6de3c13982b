#pragma once

#include <span>

#include "host/plugin_group.h"

namespace orvane::host {

// The file plug-in's read-only commands. Every path is resolved and tested against the call's file
// scope; open files and line readers live in the resource table under their rid.
std::span<const PluginCommand> fs_plugin_commands();

// The resources group: "close" drops a rid of the resource table.
std::span<const PluginCommand> resources_group_commands();

}  // namespace orvane::host
