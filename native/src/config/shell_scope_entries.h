#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "config/permission_catalog.h"

namespace orvane::acl {

// The programs the main window may run through the shell plug-in, asked for by "name".
// Entries with "terminal" true run in a terminal window, or detached with a log when there is no
// display or no terminal program starts.
std::vector<ScopeValue> main_window_shell_scope(const std::filesystem::path& debug_script);

// Admits the debug-mode start line "start cmd /K " and a drive path ending in "\debug_start.bat".
extern const char* const kWindowsDebugLineValidator;

// Admits exactly `script`, whatever characters its path holds.
std::string exact_path_validator(const std::filesystem::path& script);

inline constexpr const char* kLinuxDebugEntryName = "debug-console";
// The start script the page writes into the private temp root for that entry.
inline constexpr const char* kLinuxDebugScript = "debug_start.sh";

// The terminal programs a terminal entry may open in, first present first, each with the
// argument after which it takes the command to run.
struct TerminalProgram {
    const char* program;
    const char* command_flag;
};
inline constexpr std::array<TerminalProgram, 3> kTerminalPrograms{{
    {"x-terminal-emulator", "-e"},
    {"gnome-terminal", "--"},
    {"xterm", "-e"},
}};

}  // namespace orvane::acl
