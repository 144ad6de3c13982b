#pragma once

#include <filesystem>
#include <string>

namespace orvane::commands {

// The folders the user picked in the program's own folder dialog, kept for
// the session: the only places a command writes a result the page asks for.
// Kept and compared resolved, so another spelling of a folder is the folder.
void remember_chosen_folder(const std::string& folder);
bool is_chosen_folder(const std::filesystem::path& resolved_folder);

}  // namespace orvane::commands
