/*
 * Sends the dialog commands through invoke_handler with a scripted presenter standing where the
 * real chooser would be. The presenter records the settings it is handed and returns the choice a
 * user would have made, and the answer callback passes the reply back through a promise. The
 * presenter is state the tests share: each test installs its own and takes it out again at the
 * end, because the lambdas refer to locals of the test.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <optional>

#include "commands/dialogs.h"
#include "ipc/dispatch.h"
#include "scratch.h"

namespace {

using nlohmann::json;
using orvane::commands::DialogKind;
using orvane::commands::DialogSettings;

// Turns the settings into one JSON value, so a whole dialog is compared at once and a mismatch
// prints readably. Optionals that are not set become null, and a filter becomes a pair such as
// ["ZIP文件", ["zip", "z"]].
json describe(const DialogSettings& s) {
    json filters = json::array();
    for (const auto& f : s.filters) filters.push_back({f.name, f.extensions});
    // Indexed by the integer value of DialogKind, so the order here must follow the enum: save 0,
    // open 1, folder 2.
    const char* kinds[] = {"save", "open", "folder"};
    return {{"kind", kinds[int(s.kind)]},
            {"title", s.title},
            {"name", s.proposed_name ? json(*s.proposed_name) : json(nullptr)},
            {"filters", filters},
            {"folder", s.start_folder ? json(*s.start_folder) : json(nullptr)}};
}

// One command, the dialog it must show and the reply it must give. An empty user_choice is a
// dismissed dialog, answered with null. A shown value without "folder" stands for the home folder,
// which the loop fills in.
struct DialogCase {
    std::string command;
    json payload;
    json shown;
    std::optional<std::string> user_choice;
    std::string reply;
};

TEST(DialogCommands, ShowTheirSettingsAndAnswerTheChoice) {
    // the dialogs open in the folder asked for when it is one, else in the home folder
    char tmpl[] = "/tmp/orvane-dialogs-XXXXXX";
    // mkdtemp writes the generated name into the buffer it is given, so tmpl has to be an array
    // and not a pointer to a literal.
    const std::filesystem::path home(mkdtemp(tmpl));
    const DataFoldersOverride folders(home);
    const std::filesystem::path project_folder = home / "designs";
    std::filesystem::create_directory(project_folder);
    // Copied into a string, because the setenv below may change what the pointer from getenv
    // refers to.
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    const std::string in_home = home.string();
    const std::string in_project = project_folder.string();
    // Both levels are spelled json::array, because a braced list holding one pair whose first item
    // is a string would become an object with the key "项目文件".
    const json project_filter = json::array({json::array({"项目文件", {"ovproject"}})});
    // The replies show when a chosen path is changed. Saving "/home/u/typed" gains ".ovproject",
    // "/x/out" with the extensions zip and z gains the first one, and a save without a filter
    // keeps "/tmp/plain". Opening leaves "/x/noext" alone. A filter is shown only when both its
    // name and its extensions are given. A startFolder that is absent, empty, or names a file
    // falls back to the home folder.
    const std::vector<DialogCase> cases = {
        {"save_project_dialog",
         {{"defaultName", "演示.ovproject"}},
         {{"kind", "save"}, {"title", "保存项目"}, {"name", "演示.ovproject"}, {"filters", project_filter}},
         "/home/u/演示.ovproject",
         R"("/home/u/演示.ovproject")"},
        {"save_project_dialog",
         {{"defaultName", nullptr}},
         {{"kind", "save"}, {"title", "保存项目"}, {"name", nullptr}, {"filters", project_filter}},
         "/home/u/typed",
         R"("/home/u/typed.ovproject")"},
        {"save_file_dialog",
         json::object(),
         {{"kind", "save"}, {"title", "保存文件"}, {"name", nullptr}, {"filters", json::array()}},
         "/tmp/plain",
         R"("/tmp/plain")"},
        {"save_file_dialog",
         {{"filterName", "ZIP文件"}},
         {{"kind", "save"}, {"title", "保存文件"}, {"name", nullptr}, {"filters", json::array()}},
         std::nullopt,
         "null"},
        {"save_file_dialog",
         {{"filterExtensions", {"zip"}}},
         {{"kind", "save"}, {"title", "保存文件"}, {"name", nullptr}, {"filters", json::array()}},
         std::nullopt,
         "null"},
        {"save_file_dialog",
         {{"defaultName", "p.zip"},
          {"filterName", "ZIP文件"},
          {"filterExtensions", {"zip", "z"}},
          {"title", "导出Vue项目"}},
         {{"kind", "save"},
          {"title", "导出Vue项目"},
          {"name", "p.zip"},
          {"filters", json::array({json::array({"ZIP文件", {"zip", "z"}})})}},
         "/x/out",
         R"("/x/out.zip")"},
        {"open_project_dialog",
         {{"ignored", 1}},
         {{"kind", "open"}, {"title", "打开项目"}, {"name", nullptr}, {"filters", project_filter}},
         "/x/noext",
         R"("/x/noext")"},
        {"select_folder_dialog",
         {{"title", nullptr}},
         {{"kind", "folder"}, {"title", "选择文件夹"}, {"name", nullptr}, {"filters", json::array()}},
         "/x/dir",
         R"("/x/dir")"},
        {"select_folder_dialog",
         {{"title", "选择组件开发目录"}},
         {{"kind", "folder"}, {"title", "选择组件开发目录"}, {"name", nullptr}, {"filters", json::array()}},
         std::nullopt,
         "null"},
        {"save_project_dialog",
         {{"defaultName", "a.ovproject"}, {"startFolder", in_project}},
         {{"kind", "save"},
          {"title", "保存项目"},
          {"name", "a.ovproject"},
          {"filters", project_filter},
          {"folder", in_project}},
         std::nullopt,
         "null"},
        {"open_project_dialog",
         {{"startFolder", in_project}},
         {{"kind", "open"},
          {"title", "打开项目"},
          {"name", nullptr},
          {"filters", project_filter},
          {"folder", in_project}},
         std::nullopt,
         "null"},
        {"save_file_dialog",
         {{"startFolder", in_project}},
         {{"kind", "save"},
          {"title", "保存文件"},
          {"name", nullptr},
          {"filters", json::array()},
          {"folder", in_project}},
         std::nullopt,
         "null"},
        {"select_folder_dialog",
         {{"startFolder", in_project}},
         {{"kind", "folder"},
          {"title", "选择文件夹"},
          {"name", nullptr},
          {"filters", json::array()},
          {"folder", in_project}},
         std::nullopt,
         "null"},
        {"select_folder_dialog",
         {{"startFolder", (project_folder / "gone").string()}},
         {{"kind", "folder"}, {"title", "选择文件夹"}, {"name", nullptr}, {"filters", json::array()}},
         std::nullopt,
         "null"},
        {"open_project_dialog",
         {{"startFolder", ""}},
         {{"kind", "open"}, {"title", "打开项目"}, {"name", nullptr}, {"filters", project_filter}},
         std::nullopt,
         "null"},
        {"open_project_dialog",
         {{"startFolder", (project_folder / "file.ovproject").string()}},
         {{"kind", "open"}, {"title", "打开项目"}, {"name", nullptr}, {"filters", project_filter}},
         std::nullopt,
         "null"},
    };
    // Must exist before the loop: the last case names it as startFolder, to show that an existing
    // path which is not a folder is passed over. The "gone" folder of another case is never
    // created.
    std::ofstream(project_folder / "file.ovproject") << "{}";
    for (const DialogCase& c : cases) {
        json expected = c.shown;
        if (!expected.contains("folder")) expected["folder"] = in_home;
        json shown;
        // The lambda refers to locals of this iteration, so the answer is awaited below before
        // they go away. If no dialog is opened, shown stays null and the last comparison fails.
        orvane::commands::install_dialog_presenter([&](const DialogSettings& s) {
            shown = describe(s);
            return c.user_choice;
        });
        std::promise<orvane::ipc::Answer> answer;
        // Stops the test when the command is not taken, since nothing would then fulfil the
        // promise and get() would block for good.
        ASSERT_TRUE(orvane::ipc::invoke_handler({c.command, c.payload, nullptr, [&](auto a) { answer.set_value(a); }}));
        const orvane::ipc::Answer a = answer.get_future().get();
        EXPECT_TRUE(a.ok) << c.command;
        EXPECT_EQ(a.text, c.reply) << c.command;
        EXPECT_EQ(shown, expected) << c.command << " " << c.payload.dump();
    }
    // Removed once the last answer is in, as the presenter still refers to variables of the loop
    // that has ended.
    orvane::commands::install_dialog_presenter(nullptr);
    setenv("HOME", saved_home.c_str(), 1);
    std::filesystem::remove_all(home);
}

// The chooser's overwrite question is about the name as typed; a name the program gives the
// extension to is shown to the chooser again when that file exists, so the chooser asks about it.
TEST(DialogCommands, ANameThatGetsItsExtensionIsShownAgainWhenThatFileExists) {
    ScratchDir dir;
    const DataFoldersOverride folders(dir.path());
    write_file(dir / "demo.ovproject", "{}");
    write_file(dir / "out.zip", "zip");
    const std::string demo = (dir / "demo").string();
    const std::string out = (dir / "out").string();
    const json zip_args{{"filterName", "ZIP文件"}, {"filterExtensions", {"zip"}}};
    // user_choices holds one choice for each time the dialog is shown, and names_shown the name
    // proposed at each of them. The reply is the one given after the last showing.
    struct Case {
        std::string command;
        json payload;
        std::vector<std::optional<std::string>> user_choices;
        std::vector<json> names_shown;
        std::string reply;
    };
    // In the third case the user types "demo" twice. Each time "demo.ovproject" exists, so the
    // dialog returns with that name, and then "new" becomes "new.ovproject", which is free and is
    // answered at once. In the second case the user picks the full name "demo.ovproject"; no
    // extension is added, so the existing file causes no further showing.
    const std::vector<Case> cases = {
        {"save_project_dialog", json::object(), {demo, std::nullopt}, {nullptr, "demo.ovproject"}, "null"},
        {"save_project_dialog",
         json::object(),
         {demo, demo + ".ovproject"},
         {nullptr, "demo.ovproject"},
         json(demo + ".ovproject").dump()},
        {"save_project_dialog",
         json::object(),
         {demo, demo, (dir / "new").string()},
         {nullptr, "demo.ovproject", "demo.ovproject"},
         json((dir / "new.ovproject").string()).dump()},
        {"save_project_dialog",
         json::object(),
         {(dir / "fresh").string()},
         {nullptr},
         json((dir / "fresh.ovproject").string()).dump()},
        {"save_file_dialog", zip_args, {out, std::nullopt}, {nullptr, "out.zip"}, "null"},
    };
    for (const Case& c : cases) {
        std::vector<json> names;
        std::vector<json> folders;
        orvane::commands::install_dialog_presenter([&](const DialogSettings& s) {
            names.push_back(s.proposed_name ? json(*s.proposed_name) : json(nullptr));
            folders.push_back(s.start_folder ? json(*s.start_folder) : json(nullptr));
            // The name was pushed just above, so size() - 1 is the index of this showing. A
            // showing past the script counts as dismissed, which ends the exchange and lets the
            // comparison of names fail instead of reading past the list.
            return names.size() <= c.user_choices.size() ? c.user_choices[names.size() - 1] : std::nullopt;
        });
        std::promise<orvane::ipc::Answer> answer;
        ASSERT_TRUE(orvane::ipc::invoke_handler({c.command, c.payload, nullptr, [&](auto a) { answer.set_value(a); }}));
        EXPECT_EQ(answer.get_future().get().text, c.reply) << c.user_choices.size();
        EXPECT_EQ(names, c.names_shown) << c.reply;
        // Starts at the second showing: a repeated dialog has to open in the folder of the path
        // just typed, while the first one opens wherever the defaults lead.
        for (std::size_t again = 1; again < folders.size(); ++again) EXPECT_EQ(folders[again], dir.path().string());
    }
    // The command only answers with a path, so even the choice of an existing file leaves its
    // content as it was.
    EXPECT_EQ(read_file(dir / "demo.ovproject"), "{}");
    orvane::commands::install_dialog_presenter(nullptr);
}

TEST(DialogCommands, AWrongTypeIsRefusedBeforeAnyDialog) {
    bool shown = false;
    orvane::commands::install_dialog_presenter([&](const DialogSettings&) {
        shown = true;
        return std::nullopt;
    });
    std::promise<orvane::ipc::Answer> answer;
    orvane::ipc::invoke_handler(
        {"save_project_dialog", json{{"defaultName", 3}}, nullptr, [&](auto a) { answer.set_value(a); }});
    // Waiting for the answer first means the command has finished deciding by the time the flag is
    // read below.
    EXPECT_EQ(answer.get_future().get().text,
              "invalid args `defaultName` for command `save_project_dialog`: invalid type: integer `3`, expected a "
              "string");
    EXPECT_FALSE(shown);
    orvane::commands::install_dialog_presenter(nullptr);
}

}  // namespace
