#include "commands/dialogs.h"

#include <mutex>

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
        std::lock_guard lock(g_mutex);
        presenter = g_presenter;
    }
    if (!presenter) return std::nullopt;
    return presenter(settings);
}

}  // namespace orvane::commands
