#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/unpacked_files.h"
#include "common/result.h"

namespace orvane::commands {

// The private folders update archives are downloaded into. A verified archive
// is kept there for a later install while the program runs; a download holds
// its folder (a lock on the folder, which ends with the process however it
// ends) and marks it. A marked folder nobody holds belongs to no running
// program: its archive was never installed and no one will install it.

// The program's own mark in the update folders it holds; no file of an update.
inline constexpr std::string_view kUpdateFolderMark = ".update-download";

// Holds `folder` for this process and marks it, when it is one of the temp
// root's own folders ("orvane_" and ten letters or digits, no link); waits
// while another program is checking it. Any other folder is left as it is.
void hold_update_folder(const std::filesystem::path& folder, const Result<std::filesystem::path>& temp_root);

// A download into a held folder fetches `archive` (where it lands) anew: it is no verified download
// until it has been checked whole again.
void note_download_started(const std::filesystem::path& archive);
void note_download_verified(const std::filesystem::path& archive);

// Holds `folder`, one of the temp root's own folders and still empty, to unpack the verified
// download `archive` into; marks it as a download's folder is marked. False, holding nothing,
// when either is not so or the folder is held already.
bool hold_unpack_folder(const std::filesystem::path& archive, const std::filesystem::path& folder,
                        const Result<std::filesystem::path>& temp_root);
// The program has unpacked the verified download into the held `folder`: an install may take
// what is there now, as it is now. Fails when what is there could not be recorded.
Status note_unpacked(const std::filesystem::path& folder);
// What an install may take from the folder the page names: the files the program unpacked there,
// unless a clean-up has removed anything in it since it was held.
struct UnpackedUpdate {
    // resolved
    std::filesystem::path folder;
    UnpackedFiles files;
};
Result<UnpackedUpdate> unpacked_update(std::string_view extracted_path);

// A clean-up is about to remove `place` (resolved): a held folder it lies in, or is, is never
// installed from again, whatever the removal leaves there.
void note_cleaning(const std::filesystem::path& place);

// `place` (resolved) lies in a folder of the temp root that holds a download or its unpacked
// files, for this or another program: no page write may change what an install takes.
bool lies_in_update_folder(const std::filesystem::path& place, const Result<std::filesystem::path>& temp_root);

// `place` (resolved) lies in a folder of the temp root that another running program holds for
// its update: a clean-up here would take away what that program is about to install.
bool lies_in_another_programs_update_folder(const std::filesystem::path& place,
                                            const Result<std::filesystem::path>& temp_root);

// Lets go of the held folders among `paths` (they were removed), and of the verified downloads
// in them.
void release_update_folders(const std::vector<std::string>& paths);

// Removes the marked folders of the temp root that no running program holds;
// answers how many went.
std::size_t remove_abandoned_update_folders(const Result<std::filesystem::path>& temp_root);

}  // namespace orvane::commands
