#pragma once

namespace orvane::host {

// Installs the presenter of the native file dialogs: GtkFileChooserNative
// on the main thread, or, when ORVANE_DIALOG_ANSWERS names a file, its
// lines as the answers in turn (an empty line cancels), for tests.
void install_file_dialogs();

}  // namespace orvane::host
