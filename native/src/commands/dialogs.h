#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::commands {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the leading dot
};

enum class DialogKind { save_file, open_file, pick_folder };

// What one native file dialog shows; it has no owner window.
struct DialogSettings {
    DialogKind kind;
    std::string title;
    std::optional<std::string> proposed_name;
    std::vector<FileFilter> filters;
    // The folder it opens in; `present_dialog` hands the presenter an existing folder, the home
    // folder when none was asked for or the one asked for is not a folder.
    std::optional<std::string> start_folder = std::nullopt;
};

// Shows a dialog and waits for it: the chosen path, or none on cancel or
// when no dialog can be shown. Called on a worker thread.
using DialogPresenter = std::function<std::optional<std::string>(const DialogSettings&)>;

// The host installs its presenter before the first command runs.
void install_dialog_presenter(DialogPresenter presenter);
std::optional<std::string> present_dialog(const DialogSettings& settings);

}  // namespace orvane::commands
