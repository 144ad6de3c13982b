#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace orvane::commands {

// The private folders update archives are downloaded into. A verified archive
// is kept there for a later install while the program runs; a download holds
// its folder (a lock on the folder, which ends with the process however it
// ends) and marks it. A marked folder nobody holds belongs to no running
// program: its archive was never installed and no one will install it.

// Holds `folder` for this process and marks it, when it is one of the temp
// root's own folders ("orvane_" and ten letters or digits, no link); waits
// while another program is checking it. Any other folder is left as it is.
void hold_update_folder(const std::filesystem::path& folder, const Result<std::filesystem::path>& temp_root);

// Lets go of the held folders among `paths` (they were removed).
void release_update_folders(const std::vector<std::string>& paths);

// Removes the marked folders of the temp root that no running program holds;
// answers how many went.
std::size_t remove_abandoned_update_folders(const Result<std::filesystem::path>& temp_root);

}  // namespace orvane::commands
