#include "host/file_dialogs.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "commands/dialogs.h"
#include "common/log.h"
#include "host/guarded.h"
#include "host/main_thread.h"

namespace orvane::host {
namespace {

using commands::DialogKind;
using commands::DialogSettings;
using Choice = std::optional<std::string>;

GtkFileChooserAction action_of(DialogKind kind) {
    switch (kind) {
        case DialogKind::save_file:
            return GTK_FILE_CHOOSER_ACTION_SAVE;
        case DialogKind::open_file:
            return GTK_FILE_CHOOSER_ACTION_OPEN;
        case DialogKind::pick_folder:
            return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    }
    return GTK_FILE_CHOOSER_ACTION_OPEN;
}

// A dialog's answer, given once: the user's, or none when the main loop can no longer run the
// dialog.
class DialogAnswer {
public:
    std::future<Choice> future() { return promise_.get_future(); }
    bool give(Choice choice) {
        if (given_.exchange(true)) return false;
        promise_.set_value(std::move(choice));
        return true;
    }
    void fail(std::exception_ptr fault) {
        if (!given_.exchange(true)) promise_.set_exception(std::move(fault));
    }

private:
    std::promise<Choice> promise_;
    std::atomic<bool> given_ = false;
};

using Answer = std::shared_ptr<DialogAnswer>;

// The answers still awaited; once the main loop has ended none can come from a dialog.
struct AwaitedAnswers {
    std::mutex mutex;
    std::set<Answer> answers;
    bool loop_ended = false;
};

AwaitedAnswers& awaited() {
    static AwaitedAnswers* a = new AwaitedAnswers;
    return *a;
}

void give_unshown(const Answer& answer) {
    if (answer->give(std::nullopt))
        log::line(log::Level::error, "[Dialog] the main loop has ended: the file dialog cannot be shown");
}

// Every awaited answer is none from now on.
void end_awaited_answers() {
    std::set<Answer> ended;
    {
        std::lock_guard lock(awaited().mutex);
        awaited().loop_ended = true;
        ended.swap(awaited().answers);
    }
    for (const Answer& answer : ended) give_unshown(answer);
}

// False when the main loop has ended already.
bool await_answer(const Answer& answer) {
    std::lock_guard lock(awaited().mutex);
    if (awaited().loop_ended) return false;
    awaited().answers.insert(answer);
    return true;
}

void stop_awaiting(const Answer& answer) {
    std::lock_guard lock(awaited().mutex);
    awaited().answers.erase(answer);
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    Choice choice;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            choice = std::string(file);
            g_free(file);
        }
    }
    (*answer)->give(std::move(choice));
    g_object_unref(dialog);
}

// The dialog gives the answer when the user closes it.
void show_dialog(const DialogSettings& settings, const Answer& answer) {
    const bool saving = settings.kind == DialogKind::save_file;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        settings.title.c_str(), nullptr, action_of(settings.kind), saving ? "保存" : "打开", "取消");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // without a folder of its own the chooser opens in "Recent", where a typed path chooses nothing
    if (settings.start_folder) gtk_file_chooser_set_current_folder(chooser, settings.start_folder->c_str());
    if (saving && settings.proposed_name) gtk_file_chooser_set_current_name(chooser, settings.proposed_name->c_str());
    for (const commands::FileFilter& f : settings.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    if (settings.filters.empty()) {
        GtkFileFilter* every = gtk_file_filter_new();
        gtk_file_filter_set_name(every, "All Files");
        gtk_file_filter_add_pattern(every, "*");
        gtk_file_chooser_add_filter(chooser, every);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(guarded<on_response>), new Answer(answer));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Shown without running a nested loop, so replies keep flowing while the dialog is open; the
// worker thread waits for the answer. A dialog the ended main loop can no longer show, or
// answer, is no choice: the wait ends with the loop.
Choice show_native(const DialogSettings& settings) {
    auto answer = std::make_shared<DialogAnswer>();
    std::future<Choice> chosen = answer->future();
    auto show = [settings, answer] {
        // a fault before the dialog shows reaches the waiting worker as the fault
        try {
            show_dialog(settings, answer);
        } catch (...) {
            answer->fail(std::current_exception());
        }
    };
    const bool posted = await_answer(answer) && post_to_main(std::move(show));
    if (!posted) give_unshown(answer);
    const struct Awaiting {
        const Answer& answer;
        ~Awaiting() { stop_awaiting(answer); }
    } awaiting{answer};
    return chosen.get();
}

// For tests: each dialog takes the next line of the answers file (an empty or missing line is a
// cancel), and what it was asked to show goes as one JSON line into "<answers file>.asked".
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(const std::string& file) : in_(file), asked_(file + ".asked", std::ios::app) {}
    Choice next(const DialogSettings& settings) {
        std::lock_guard lock(mutex_);
        const char* kinds[] = {"save", "open", "folder"};
        asked_ << nlohmann::json{{"kind", kinds[int(settings.kind)]},
                                 {"title", settings.title},
                                 {"startFolder", settings.start_folder.value_or("")}}
                      .dump()
               << std::endl;
        std::string line;
        if (!std::getline(in_, line) || line.empty()) return std::nullopt;
        return line;
    }

private:
    std::mutex mutex_;
    std::ifstream in_;
    std::ofstream asked_;
};

}  // namespace

void install_file_dialogs() {
    if (const char* script = std::getenv("ORVANE_DIALOG_ANSWERS"); script && *script) {
        auto answers = std::make_shared<ScriptedAnswers>(script);
        commands::install_dialog_presenter([answers](const DialogSettings& s) { return answers->next(s); });
        return;
    }
    when_main_queue_closes(end_awaited_answers);
    commands::install_dialog_presenter(show_native);
}

}  // namespace orvane::host
