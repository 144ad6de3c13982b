/*
 * Keeps a mutex-guarded, process-wide set of resolved folders that grows as folders are remembered
 * and is never trimmed.
 */
#include "commands/chosen_folders.h"

#include <mutex>
#include <set>
#include <system_error>

namespace orvane::commands {
namespace {

std::mutex g_mutex;
std::set<std::filesystem::path> g_chosen;

}  // namespace

void remember_chosen_folder(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(folder, ec);
    // Missing paths and plain files are dropped silently, so the caller isn't told.
    if (ec || !std::filesystem::is_directory(resolved, ec)) return;
    std::lock_guard lock(g_mutex);
    g_chosen.insert(resolved);
}

bool is_chosen_folder(const std::filesystem::path& resolved_folder) {
    std::lock_guard lock(g_mutex);
    return g_chosen.contains(resolved_folder);
}

}  // namespace orvane::commands
