/*
 * Holds the one installed dialog presenter and calls it with a start folder that exists when
 * checked, or the home folder.
 */
#include "commands/dialogs.h"

#include <filesystem>
#include <mutex>

#include "paths/app_dirs.h"

namespace orvane::commands {
namespace {

std::mutex g_mutex;
DialogPresenter g_presenter;

}  // namespace

void install_dialog_presenter(DialogPresenter presenter) {
    std::lock_guard lock(g_mutex);
    g_presenter = std::move(presenter);
}

std::optional<std::string> present_dialog(const DialogSettings& settings) {
    DialogPresenter presenter;
    {
        // Copied under the lock but called after its release, since a dialog waits for the user
        // and would block installing meanwhile.
        std::lock_guard lock(g_mutex);
        presenter = g_presenter;
    }
    if (!presenter) return std::nullopt;
    DialogSettings shown = settings;
    std::error_code ec;
    if (!shown.start_folder || shown.start_folder->empty() || !std::filesystem::is_directory(*shown.start_folder, ec))
        shown.start_folder = paths::home_dir().string();
    return presenter(shown);
}

}  // namespace orvane::commands
