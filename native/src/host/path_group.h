#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/plugin_group.h"

namespace orvane::host {

// The host's path group: base folders and POSIX path text operations.
std::span<const PluginCommand> path_group_commands();

// Collapses repeated separators, "." and ".." segments; keeps a trailing separator; "" becomes ".".
std::string normalize_path_text(std::string_view path);

}  // namespace orvane::host
