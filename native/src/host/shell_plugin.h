#pragma once

#include <filesystem>
#include <span>

#include "host/plugin_group.h"
#include "host/shell_scope.h"

namespace orvane::host {

// The shell plug-in: "execute" alone, for the programs of the call's shell scope.
std::span<const PluginCommand> shell_plugin_commands();

// Runs `program` with its argument list, stdin from /dev/null, and waits for it:
// {code, signal, stdout, stderr}.
Result<nlohmann::json> run_to_end(const ShellProgram& program);

// A terminal entry: its arguments name the script it runs, which must be a plain file (never a
// link). With a display it runs in the first terminal program that starts (the terminal's own
// output going to `log`); without a display, or when none starts, in a session of its own
// writing to `log`. Replies {pid, terminal} or {pid, log} once started; the child is reaped in
// the background.
Result<nlohmann::json> launch_console(const ShellProgram& program, const std::filesystem::path& log);

}  // namespace orvane::host
