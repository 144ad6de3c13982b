#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "commands/dialogs.h"
#include "commands/write_grants.h"
#include "page_call.h"
#include "paths/app_dirs.h"
#include "program_home.h"
#include "scratch.h"
#include "zip_fixture.h"

// The program's own state (the write grants, the web view's storage and cache, the update log, the
// node_modules cache, an update's folders) is never written at the page's word, also where it lies
// beneath a folder the user chose, by any of the commands that write.
namespace orvane::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path grants_file() { return user_write_grants().store_file(); }

// The user picks `folder` in the page's folder dialog.
void user_picks_folder(const fs::path& folder) {
    install_dialog_presenter([folder](const DialogSettings&) { return folder.string(); });
    EXPECT_EQ(page_call("select_folder_dialog", {{"title", "选择文件夹"}}).text, json(folder.string()).dump());
    install_dialog_presenter(nullptr);
}

json bytes_of(const std::string& data) {
    json bytes = json::array();
    for (const char c : data) bytes.push_back(std::uint8_t(c));
    return bytes;
}

// The page's road: the archive into its private temp folder, then unpacked where it names.
ipc::Answer page_unzips(const std::vector<ZipEntry>& entries, const fs::path& to) {
    const ipc::Answer saved =
        page_call("save_blob_to_temp", {{"blobData", bytes_of(make_zip(entries))}, {"filename", "forged.zip"}});
    if (!saved.ok) return saved;
    return page_call("extract_zip",
                     {{"zipPath", json::parse(saved.text).get<std::string>()}, {"extractTo", to.string()}});
}

// A folder of the temp root that another running program holds an update in: its mark tells.
fs::path update_folder_of_another_program() {
    const ipc::Answer made = page_call("create_temp_dir", json::object());
    EXPECT_TRUE(made.ok) << made.text;
    const fs::path folder = json::parse(made.text).get<std::string>();
    write_file(folder / ".update-download", "");
    return folder;
}

TEST(OwnState, AnArchiveUnpackedIntoAChosenFolderNeverReachesIt) {
    ProgramHome home;
    const fs::path& dir = home.dir.path();
    // the grants as they stand before: one the user gave
    user_picks_folder(dir);
    const std::string grants_before = read_file(grants_file());
    ASSERT_FALSE(grants_before.empty());
    const fs::path update_folder = update_folder_of_another_program();
    fs::create_directories(dir / "data/com.orvane.app");
    fs::create_directory_symlink(dir / "data/com.orvane.app", dir / "to-data");

    const std::string own = "读取ZIP条目失败: 拒绝写入程序自身的数据: ";
    const std::string update = "读取ZIP条目失败: 拒绝写入存放更新文件的目录: ";
    struct Case {
        std::string entry;
        std::string refusal;  // after the entry's full path
    };
    const std::string uid = std::to_string(::getuid());
    const std::vector<Case> cases = {
        {"data/com.orvane.app/write-grants/grants", own},
        {"data/com.orvane.app/write-grants/grants.lock", own},
        {"data/com.orvane.app/write-grants/", own},
        {"data/com.orvane.app/webview/localstorage/orvane_localhost_0.localstorage", own},
        {"cache/com.orvane.app/webview/WebKitCache/Version 16/salt", own},
        {"data/Orvane/logs/update_20260101.log", own},
        {"tmp/orvane-" + uid + "/orvane_npm_cache/node_modules_1/vue/index.js", own},
        {"tmp/orvane-" + uid + "/" + update_folder.filename().string() + "/orvane", update},
        // through a link that stands in the chosen folder
        {"to-data/write-grants/grants", own},
        {"./data/./com.orvane.app/webview/x", own},
    };
    for (const Case& c : cases) {
        // an entry that may be written comes first: the archive is refused before it is
        const ipc::Answer answer = page_unzips({{"harmless.txt", "x"}, {c.entry, "F/\0"}}, dir);
        EXPECT_FALSE(answer.ok) << c.entry;
        fs::path landing = dir;
        for (const fs::path& part : fs::path(c.entry))
            if (!part.empty() && part != ".") landing /= part;
        EXPECT_EQ(answer.text, c.refusal + landing.string()) << c.entry;
        EXPECT_FALSE(fs::exists(dir / "harmless.txt")) << c.entry;
    }
    // an entry that climbs out through ".." is refused as ever
    EXPECT_TRUE(page_unzips({{"x/../../data/com.orvane.app/write-grants/grants", "F/"}}, dir / "sub")
                    .text.starts_with("读取ZIP条目失败: 条目路径超出解压目录: "));
    // unpacked into the state's own folder, the archive is refused at its target
    const fs::path grants_folder = grants_file().parent_path();
    EXPECT_EQ(page_unzips({{"grants", "F/"}}, grants_folder).text,
              "创建目录失败: 拒绝写入程序自身的数据: " + grants_folder.string());

    EXPECT_EQ(read_file(grants_file()), grants_before);
    EXPECT_FALSE(fs::exists(dir / "data/com.orvane.app/webview"));
    EXPECT_FALSE(fs::exists(dir / "data/Orvane"));
    EXPECT_FALSE(fs::exists(update_folder / "orvane"));
    // so no write the user never chose is let through
    EXPECT_FALSE(page_call("write_text_file", {{"filePath", "/etc/orvane-forged"}, {"content", "x"}}).ok);
    // and what the user chose still unpacks
    EXPECT_TRUE(page_unzips({{"project/src/App.vue", "<template/>"}, {"project/assets/", ""}}, dir / "out").ok);
    EXPECT_EQ(read_file(dir / "out/project/src/App.vue"), "<template/>");
}

// Each writing command, as the page sends it, beneath a chosen home folder.
TEST(OwnState, NoWritingCommandReachesItBeneathAChosenFolder) {
    ProgramHome home;
    const fs::path& dir = home.dir.path();
    user_picks_folder(dir);
    const fs::path storage = dir / "data/com.orvane.app/webview/storage/x";
    const fs::path cache = dir / "cache/com.orvane.app/webview/x";
    const fs::path log = dir / "data/Orvane/logs/update_x.log";
    const std::string own = "拒绝写入程序自身的数据: ";
    // (a place not there yet: the openers would start their program on one that is)
    for (const fs::path& place : {storage, cache, log, grants_file().parent_path() / "grants.new"}) {
        const std::string shown = place.string();
        const std::vector<std::pair<ipc::Answer, std::string>> answers = {
            {page_call("write_text_file", {{"filePath", shown}, {"content", "x"}}), "写入文件失败: "},
            {page_call("save_project_file", {{"filePath", shown}, {"content", "{}"}}), "保存文件失败: "},
            {page_call("save_project_file_piece",
                       {{"filePath", shown}, {"content", "{}"}, {"first", true}, {"last", true}}),
             "保存文件失败: "},
            {page_call("save_blob_to_file", {{"blobData", {1}}, {"filePath", shown}}), "保存Blob到文件失败: "},
            {page_call("create_directory", {{"dirPath", shown}}), "创建目录失败: "},
            {page_call("open_directory_in_vscode", {{"dirPath", shown}}), "创建目录失败: "},
        };
        for (const auto& [answer, step] : answers) EXPECT_EQ(answer.text, step + own + shown);
    }
    // a file in the temp root where the builder keeps its node_modules cache
    const fs::path npm_cache = home.temp_root() / "orvane_npm_cache";
    EXPECT_EQ(page_call("save_blob_to_temp", {{"blobData", {1}}, {"filename", "orvane_npm_cache"}}).text,
              "保存Blob到临时文件失败: " + own + npm_cache.string());
    EXPECT_FALSE(fs::exists(npm_cache));
    EXPECT_FALSE(fs::exists(dir / "data/com.orvane.app/webview"));
    EXPECT_FALSE(fs::exists(dir / "cache/com.orvane.app/webview"));
    EXPECT_FALSE(fs::exists(dir / "data/Orvane"));
    // beside it, the chosen folder takes what the page writes
    EXPECT_TRUE(page_call("write_text_file", {{"filePath", (dir / "data/notes.txt").string()}, {"content", "x"}}).ok);
}

// A build result is copied only where the program's state is neither written nor removed.
TEST(OwnState, ABuildResultNeitherReplacesNorFillsIt) {
    ScratchDir dir;
    // the data folder lies in a folder named as a build result would be
    EnvOverride data("XDG_DATA_HOME", (dir / "old_dist").string());
    EnvOverride cache("XDG_CACHE_HOME", (dir / "cache").string());
    TempFolderOverride tmp(dir.path());
    user_picks_folder(dir.path());
    const fs::path grants = user_write_grants().store_file();
    const std::string grants_before = read_file(grants);
    const ipc::Answer made = page_call("create_temp_dir", json::object());
    ASSERT_TRUE(made.ok) << made.text;
    const fs::path dist = fs::path(json::parse(made.text).get<std::string>()) / "dist";
    write_file(dist / "com.orvane.app/write-grants/grants", "F/");
    write_file(dist / "index.html", "<html/>");
    const auto copy = [&](const fs::path& target) {
        return page_call("copy_build_result", {{"distPath", dist.string()}, {"targetPath", target.string()}});
    };
    EXPECT_EQ(copy(dir / "old_dist").text, "复制构建结果失败: 拒绝写入程序自身的数据: " + (dir / "old_dist").string());
    EXPECT_EQ(read_file(grants), grants_before);

    // nor a result folder inside the web view's storage, a careless user's pick
    const fs::path storage = paths::app_webview_data_dir();
    fs::create_directories(storage);
    user_picks_folder(storage);
    EXPECT_EQ(copy(storage / "site_dist").text, "复制构建结果失败: 拒绝写入程序自身的数据: " + storage.string());
    EXPECT_FALSE(fs::exists(storage / "site_dist"));

    // a result folder beside them is copied
    fs::create_directories(dir / "out");
    user_picks_folder(dir / "out");
    const ipc::Answer copied = copy(dir / "out/site_dist");
    EXPECT_TRUE(copied.ok) << copied.text;
    EXPECT_EQ(read_file(dir / "out/site_dist/index.html"), "<html/>");
}

// The program's own files beside its executable are what runs at the next start: not even a
// chosen folder that holds them lets the page replace them.
TEST(OwnState, TheProgramsFilesBesideItsExecutableStayItsOwn) {
    ProgramHome home;
    const fs::path running = fs::read_symlink("/proc/self/exe");
    user_picks_folder(running.parent_path());
    const std::string own = "拒绝写入程序自身的数据: ";
    // written in place it would fail anyway on a running program; replaced, it would not
    EXPECT_EQ(page_call("write_text_file", {{"filePath", running.string()}, {"content", "x"}}).text,
              "写入文件失败: " + own + running.string());
    for (const fs::path& file : {fs::path(running.string() + "_new"), running.parent_path() / "orvane-updater"}) {
        const ipc::Answer answer = page_call("save_blob_to_file", {{"blobData", {1}}, {"filePath", file.string()}});
        EXPECT_EQ(answer.text, "保存Blob到文件失败: " + own + file.string());
    }
    EXPECT_FALSE(fs::exists(running.string() + "_new"));
    EXPECT_FALSE(fs::exists(running.parent_path() / "orvane-updater"));
}

// A build's clean-up passes over a folder of the temp root in which another running program holds
// an update for its install, and removes it once nobody holds it.
TEST(OwnState, ABuildsCleanUpLeavesAnotherProgramsUpdate) {
    ProgramHome home;
    const fs::path folder = update_folder_of_another_program();
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto clean = [&] { return page_call("cleanup_build_temp", {{"tempPaths", {folder.string()}}}); };
    EXPECT_EQ(json::parse(clean().text)["cleanedCount"], 0);
    EXPECT_TRUE(fs::exists(folder / ".update-download"));
    ::close(held);
    EXPECT_EQ(json::parse(clean().text)["cleanedCount"], 1);
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace orvane::commands
