#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/unpacked_files.h"
#include "common/result.h"
#include "common/unique_fd.h"

namespace orvane::commands::update_detail {

inline constexpr auto kAnyExec =
    std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec;

// A folder itself, never through a link: a link is copied as what it is, and fails.
bool is_folder(const std::filesystem::directory_entry& entry);

// The entries of a folder sorted by name, so an install does not depend on listing order.
Result<std::vector<std::filesystem::directory_entry>> sorted_entries(const std::filesystem::path& folder,
                                                                     std::string_view list_failed);

// The install's files are first copied into a private folder beside the
// application, then renamed into place; renames within one file system are
// cheap and can be undone, so a failure restores what was there before, and a
// journal lets the next start undo a commit a kill cut short.
// Only what the program unpacked is staged, each file as it was then: a
// file changed, swapped, added or removed since refuses the install before
// anything is placed.
class StagedInstall {
public:
    StagedInstall(std::filesystem::path app_dir, std::filesystem::path unpacked_dir, const UnpackedFiles& unpacked);
    StagedInstall(const StagedInstall&) = delete;
    StagedInstall& operator=(const StagedInstall&) = delete;
    ~StagedInstall();

    Status open();
    Status stage_file(const std::filesystem::path& source, const std::filesystem::path& target);
    // The new program, runnable even when the archive kept no file modes.
    Status stage_program(const std::filesystem::path& source, const std::filesystem::path& target);
    void require_folder(const std::filesystem::path& target, std::string_view create_failed);
    // copy_dir_all: merges source into target, names unchanged.
    Status stage_tree(const std::filesystem::path& source, const std::filesystem::path& target,
                      std::string_view create_failed);
    // Every entry unpacked has been staged, and the unpacked folder holds no other.
    Status staged_all_unpacked();
    Status commit();

private:
    struct File {
        std::filesystem::path source, staged, target, backup;
        bool placed = false;
    };
    struct Folder {
        std::filesystem::path target;
        std::string create_failed;
    };

    std::filesystem::path next_staging_name() { return staging_ / std::to_string(counter_++); }
    std::filesystem::path relative_of(const std::filesystem::path& entry) const {
        return entry.lexically_relative(unpacked_dir_);
    }
    // The entry is of the kind it was unpacked as.
    Status take_as_unpacked(const std::filesystem::path& entry);
    // Copies `source` when what it holds, read to its end, is what was unpacked there.
    Status copy_as_unpacked(const std::filesystem::path& source, const std::filesystem::path& staged,
                            const std::function<std::string(const std::string&)>& failed);
    void rollback();

    std::filesystem::path app_dir_;
    std::filesystem::path unpacked_dir_;
    const UnpackedFiles& unpacked_;
    std::set<std::filesystem::path> taken_;
    std::filesystem::path staging_;
    UniqueFd held_;
    unsigned counter_ = 0;
    std::vector<File> files_;
    std::vector<Folder> folders_;
    std::vector<std::filesystem::path> created_;
};

}  // namespace orvane::commands::update_detail
