/*
 * Drives the update commands as the page does, by named calls with JSON arguments through
 * invoke_handler, and compares the answers, mostly word for word. The main path runs from
 * create_temp_dir through download, unpacking and install to clean-up, and what one step did to a
 * folder decides what the later ones accept there. The overrides of temp root and data folders
 * have to be in force before the first folder is made. No install here succeeds, so the running
 * test program is neither replaced nor restarted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>
#include <future>

#include "chosen_scratch.h"
#include "commands/auto_update.h"
#include "commands/filesystem.h"
#include "commands/update_folders.h"
#include "fresh_process.h"
#include "ipc/dispatch.h"
#include "ipc/thread_lane.h"
#include "paths/temp_root.h"
#include "update_test_support.h"
#include "zip_fixture.h"

namespace {

namespace cmd = orvane::commands;
using nlohmann::json;
using namespace update_test;
using orvane::Result;
using orvane::commands::find_update_executable;
using orvane::ipc::Answer;
using orvane::ipc::Call;

// Keeps each event as its name, a space and the JSON text. The lock is needed because downloads
// run on threads of their own and emit from there while the test thread may read.
class RecordingSink : public orvane::ipc::EventSink {
public:
    orvane::Status emit(std::string_view event, const nlohmann::json& payload) override {
        const std::lock_guard guard(lock_);
        events_.push_back(std::string(event) + " " + payload.dump());
        return nullptr;
    }
    std::vector<std::string> events() {
        // The list is copied under the lock, so the caller can walk through it while further
        // events come in.
        const std::lock_guard guard(lock_);
        return events_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> events_;
};

// Sends one call and blocks until it is answered, on whatever thread that happens. The reply
// callback shares ownership of the promise, so it stays alive for as long as the callback does. A
// call has to be answered exactly once: without an answer get() would wait for good, and a second
// set_value would throw.
Answer dispatch(const std::string& name, json payload, orvane::ipc::AppHandle app = nullptr) {
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    Call call{name, std::move(payload), std::move(app), [promise](Answer a) { promise->set_value(std::move(a)); }};
    EXPECT_TRUE(orvane::ipc::invoke_handler(std::move(call))) << name;
    return answer.get();
}

// A fresh download folder as the update service has the program make it, in a scratch temp root.
struct DownloadFolder {
    // Members are built in this order, and it matters: the scratch folder has to exist before the
    // override names it, and the override has to be in force before create_temp_dir makes the
    // folder, or it would land in the real temp root.
    ScratchDir temp;
    TempFolderOverride override_temp{temp.path()};
    fs::path path = fs::path(*orvane::commands::create_temp_dir());
    fs::path operator/(const std::string& name) const { return path / name; }
};

TEST(UpdateCommands, ArgumentsAndFailuresReachThePage) {
    const DownloadFolder folder;
    // Messages that begin with "invalid args" come from reading the arguments, the others from the
    // command itself. A download without expectedHash is of the second kind: its arguments can be
    // read, and it is then refused for want of a hash.
    const struct {
        std::string name;
        json payload;
        std::string error;
    } cases[] = {
        {"install_update",
         {{"extractedPath", "/nonexistent-orvane"}},
         "invalid args `restartAfterInstall` for command `install_update`: command install_update missing required "
         "key restartAfterInstall"},
        {"install_update",
         {{"extractedPath", "/nonexistent-orvane"}, {"backupPath", "/b"}, {"restartAfterInstall", true}},
         "解压的更新文件目录不存在"},
        {"download_update_file",
         {{"downloadUrl", "http://127.0.0.1:1/x.zip"}, {"targetPath", (folder / "x").string()}},
         "缺少更新文件的期望哈希，已拒绝下载"},
        {"cleanup_update_files",
         {{"tempFiles", "/nonexistent-orvane"}},
         "invalid args `tempFiles` for command `cleanup_update_files`: invalid type: string \"/nonexistent-orvane\", "
         "expected a sequence"},
        // one member of the wrong type: nothing of the list is removed
        {"cleanup_update_files",
         {{"tempFiles", {(folder / "kept.txt").string(), 5}}},
         "invalid args `tempFiles` for command `cleanup_update_files`: invalid type: integer `5`, expected a string"},
        {"install_update",
         {{"extractedPath", 1}, {"backupPath", nullptr}, {"restartAfterInstall", true}},
         "invalid args `extractedPath` for command `install_update`: invalid type: integer `1`, expected a string"},
        {"install_update",
         {{"extractedPath", folder.path.string()}, {"backupPath", nullptr}, {"restartAfterInstall", "yes"}},
         "invalid args `restartAfterInstall` for command `install_update`: invalid type: string \"yes\", expected a "
         "boolean"},
        {"extract_update_file",
         {{"zipPath", nullptr}, {"extractTo", folder.path.string()}},
         "invalid args `zipPath` for command `extract_update_file`: invalid type: null, expected a string"},
    };
    // The file has to exist before the loop, since the clean-up case with the number 5 names it
    // first. Removing entries while still reading the list would delete it before the bad member
    // is found.
    put_file(folder / "kept.txt", "k");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = dispatch(c.name, c.payload, std::make_shared<RecordingSink>());
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.text, c.error);
    }
    EXPECT_EQ(read_file(folder / "kept.txt"), "k");
}

TEST(UpdateCommands, AnUnpackedArchiveIsReadyToInstall) {
    ChosenScratchDir scratch;
    // The literal is split after \x7f because a hex escape takes in all hex digits that follow,
    // and the E of ELF is one.
    write_file(scratch / "pkg_new.zip", make_zip({{"orvane",
                                                   "\x7f"
                                                   "ELF program"},
                                                  {"assets/a.txt", "a"}}));
    const Answer a = dispatch("extract_update_file", {{"zipPath", (scratch / "pkg_new.zip").string()},
                                                      {"extractTo", (scratch / "x").string()}});
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(a.text, "true");
    EXPECT_EQ(read_file(scratch / "x/assets/a.txt"), "a");
    // The archive has no file called tool, and the search still finds the program under the name
    // it does have.
    Result<fs::path> program = find_update_executable(scratch / "x", "tool");
    ASSERT_TRUE(program.ok()) << program.error();
    EXPECT_EQ(*program, scratch / "x/orvane");

    const Answer missing = dispatch(
        "extract_update_file", {{"zipPath", (scratch / "gone.zip").string()}, {"extractTo", (scratch / "y").string()}});
    EXPECT_FALSE(missing.ok);
    // Just the prefix is compared, as the reason behind it comes from the failed opening of the
    // file.
    EXPECT_TRUE(missing.text.starts_with("打开ZIP文件失败: ")) << missing.text;
}

TEST(UpdateCommands, RestartNeedsTheNewProgramBesideThisOne) {
    const Answer a = dispatch("restart_application", json::object());
    EXPECT_FALSE(a.ok);
    // The path is that of the test program itself with _new at its end, so this holds as long as
    // no such file lies beside it.
    EXPECT_EQ(a.text, "新可执行文件不存在: " + (fs::canonical("/proc/self/exe").string() + "_new"));
}

// Downloads run on threads of their own, as many as the lane allows; a burst
// beyond it is answered with the reason at once, and the program goes on.
TEST(UpdateCommands, ABurstOfDownloadsStaysWithinTheOwnThreadLane) {
    const DownloadFolder scratch;
    LoopbackServer server;
    // The gate is declared after the server and so destroyed before it. If an assertion leaves the
    // test early, the broken promise makes the shared future ready and the waiting handlers
    // return, which lets the server stop.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    server.routes().Get("/slow.zip", [opened](const httplib::Request&, httplib::Response& res) {
        opened.wait();
        res.set_content("zip", "application/zip");
    });
    server.start();
    const orvane::ipc::ThreadLane& lane = orvane::ipc::ThreadLane::own_threads();
    auto sink = std::make_shared<RecordingSink>();
    std::vector<std::future<Answer>> answers;
    // With a bound of 10, for example, 300 calls would leave 10 waiting at the gate and 290
    // refused. The burst shows a refusal only as long as the bound stays below 300.
    for (int i = 0; i < 300; ++i) {
        auto promise = std::make_shared<std::promise<Answer>>();
        answers.push_back(promise->get_future());
        Call call{"download_update_file",
                  json{{"downloadUrl", server.url("/slow.zip")},
                       {"targetPath", (scratch / ("pkg" + std::to_string(i) + ".zip")).string()},
                       {"expectedHash", std::string(64, '0')}},
                  sink, [promise](Answer a) { promise->set_value(std::move(a)); }};
        ASSERT_TRUE(orvane::ipc::invoke_handler(std::move(call)));
        // Checked after each call, so that an overshoot is caught at the moment it happens and not
        // just in the final count.
        ASSERT_LE(lane.running(), lane.bound());
    }
    // While the accepted downloads wait on the server, every other call already has its answer.
    const std::string refused =
        "同时进行的后台任务过多（最多 " + std::to_string(lane.bound()) + " 个），请等待其完成后再试";
    std::size_t refusals = 0;
    for (std::future<Answer>& answer : answers) {
        // A wait of zero asks whether the answer is there without blocking; a plain get() would
        // hang on the first accepted download, since the gate is still shut.
        if (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
        const Answer a = answer.get();
        EXPECT_EQ(a.text, refused);
        ++refusals;
    }
    // None of the accepted downloads can have finished yet, so the answers that are ready are the
    // refusals, and each call beyond the bound is one.
    EXPECT_EQ(refusals, answers.size() - lane.bound());
    // A restart asked for now is not refused behind them.
    EXPECT_EQ(dispatch("restart_application", json::object()).text,
              "新可执行文件不存在: " + (fs::canonical("/proc/self/exe").string() + "_new"));
    // The gate has to open before the next loop, which blocks on each download still waiting.
    // get() has made the futures of the refused calls invalid, so valid() picks out the accepted
    // ones. Their hash failure shows that they ran through to the check of the fetched bytes.
    gate.set_value();
    for (std::future<Answer>& answer : answers)
        if (answer.valid()) EXPECT_EQ(answer.get().text, "文件哈希验证失败，可能文件已损坏");
}

TEST(UpdateCommands, DownloadSendsItsProgressThroughTheApplicationHandle) {
    const DownloadFolder scratch;
    LoopbackServer server;
    server.routes().Get(
        "/pkg.zip", [](const httplib::Request&, httplib::Response& res) { res.set_content("zip", "application/zip"); });
    server.start();
    auto sink = std::make_shared<RecordingSink>();
    const Answer a = dispatch("download_update_file",
                              {{"downloadUrl", server.url("/pkg.zip")},
                               {"targetPath", (scratch / "pkg_new.zip").string()},
                               {"expectedHash", "4bdbc2d5f28d1d2b3ee2e1e2a2a2a8e3c6f5c0d7c4c7c4b1d2d0b0a2c4d6e8f0"}},
                              sink);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, "文件哈希验证失败，可能文件已损坏");
    const std::vector<std::string> events = sink->events();
    // The events are counted after the answer has come, so the closing one with the error status
    // has to be sent before the call is answered.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].starts_with("download-progress {")) << events[0];
    EXPECT_NE(events[2].find("\"status\":\"error\""), std::string::npos) << events[2];
}

TEST(UpdateCommands, LogGoesUnderTheDataHomeAndInfoKeepsItsKeyOrder) {
    ScratchDir scratch;
    // The value is copied because setenv may invalidate what getenv returned; after that, old
    // tells just whether the variable was set at all. It is put back right after the call, ahead
    // of the assertions, so a failure does not leave later tests with the scratch folder as data
    // home.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
    const Answer logged = dispatch("write_update_log", {{"logData", "entry"}});
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(logged.ok) << logged.text;
    EXPECT_EQ(logged.text, "true");
    // The distance to the end iterator counts the entries of the log folder: one call leaves
    // exactly one.
    ASSERT_EQ(std::distance(fs::directory_iterator(scratch / "Orvane/logs"), fs::directory_iterator()), 1);

    const Answer info = dispatch("get_current_app_info", json::object());
    ASSERT_TRUE(info.ok) << info.text;
    std::vector<std::string> keys;
    // ordered_json keeps the keys as they stand in the text. Plain json sorts them, and as the
    // expected order is alphabetical too, it would hide a reply in any other order.
    const auto reply = nlohmann::ordered_json::parse(info.text);
    for (const auto& [key, value] : reply.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"app_directory", "architecture", "executable_path", "file_size",
                                              "modified_time", "platform"}));
}

// An update as the update service has the program fetch it: a verified download into a folder
// of its own, served from here.
struct DownloadedUpdate {
    // The order of members is the order of setup: data folders and temp root are redirected before
    // anything is fetched, and archive is formed from download, so it has to come after it.
    ScratchDir data;
    DataFoldersOverride data_folders{data.path()};
    DownloadFolder download;
    LoopbackServer server;
    fs::path archive = download / "update.zip";

    explicit DownloadedUpdate(const std::string& zip) {
        // The handler takes its own copy of the archive, since it answers on the server's side and
        // the parameter may be gone by the time of a later request.
        server.routes().Get("/update.zip", [zip](const httplib::Request&, httplib::Response& res) {
            res.set_content(zip, "application/zip");
        });
        server.start();
        const Answer fetched = dispatch("download_update_file",
                                        {{"downloadUrl", server.url("/update.zip")},
                                         {"targetPath", archive.string()},
                                         {"expectedHash", sha256_hex(zip)}},
                                        std::make_shared<RecordingSink>());
        EXPECT_EQ(fetched.text, "true");
    }
    // The folder is made by the program under the redirected temp root, which sets it apart from a
    // folder the user chose.
    fs::path made_folder() const { return *cmd::create_temp_dir(); }
};

Answer unpack(const fs::path& archive, const fs::path& folder) {
    return dispatch("extract_update_file", {{"zipPath", archive.string()}, {"extractTo", folder.string()}});
}

// Asks for a restart, as the page would, and passes no backup; the restart is not reached because
// the installs in these tests are refused or find no program.
Answer install(const fs::path& folder) {
    return dispatch("install_update",
                    {{"extractedPath", folder.string()}, {"backupPath", nullptr}, {"restartAfterInstall", true}});
}

// An archive without a program passes the install's own check and stops at the search for the
// program, before anything is placed beside the running one.
const std::string kPassedTheCheck = "在更新文件中未找到可执行文件";

// Has this program's clean-up remove `name` in `folder`; answers the folder.
fs::path cleaned_in(const fs::path& folder, const std::string& name) {
    // The clean-up succeeds for a name that does not exist as well, which the case with gone.txt
    // relies on: nothing was removed, so the folder may still be installed.
    EXPECT_TRUE(dispatch("cleanup_update_files", {{"tempFiles", {(folder / name).string()}}}).ok);
    return folder;
}
// The folder follows this text just as it was given to install_update, and so it does after the
// next one.
const std::string kRefusedInstall = "拒绝安装程序解压下载的更新所用目录以外的文件: ";

const std::string kRefusedCleaned = "拒绝安装已被清理的更新文件目录: ";

TEST(UpdateCommands, AnInstallTakesOnlyWhatTheProgramUnpackedFromItsDownload) {
    const DownloadedUpdate update(make_zip({{"readme.txt", "r"}, {"docs/guide.md", "g"}}));
    ChosenScratchDir chosen;
    // the update's archive unpacked by the page into `folder`
    const auto unpacked = [&](const fs::path& folder) {
        EXPECT_EQ(unpack(update.archive, folder).text, "true");
        return folder;
    };
    // Each prepare runs inside the loop, right before its install, and returns the folder to
    // install from. The cases share one download and one chosen folder, so those that put
    // something into the chosen folder use names of their own.
    const struct {
        std::string name;
        std::function<fs::path()> prepare;
        std::string error;
    } cases[] = {
        {"the download unpacked into a folder made for it", [&] { return unpacked(update.made_folder()); },
         kPassedTheCheck},
        {"a link to that folder",
         [&] {
             // A link passes because what counts is the folder it leads to, not the path by which
             // it was named.
             fs::create_directory_symlink(unpacked(update.made_folder()), chosen / "link");
             return chosen / "link";
         },
         kPassedTheCheck},
        {"a folder the user chose", [&] { return unpacked(chosen / "x"); }, kRefusedInstall},
        {"a made folder the page filled first",
         [&] {
             // The write is let through because nothing has been unpacked here yet. The unpacking
             // also works, but the folder then holds more than the archive brought, and the
             // install refuses it.
             const fs::path folder = update.made_folder();
             EXPECT_TRUE(
                 dispatch("write_text_file", {{"filePath", (folder / "extra.sh").string()}, {"content", "x"}}).ok);
             return unpacked(folder);
         },
         kRefusedInstall},
        {"an archive the page wrote",
         [&] {
             // The page's own archive sits in a folder the program made and unpacks without
             // complaint. It did not come from a verified download, though, and that is found at
             // the install.
             const fs::path own = update.made_folder();
             const std::string zip = make_zip({{"readme.txt", "r"}});
             EXPECT_TRUE(
                 dispatch("write_text_file", {{"filePath", (own / "update.zip").string()}, {"content", zip}}).ok);
             const fs::path folder = update.made_folder();
             EXPECT_EQ(unpack(own / "update.zip", folder).text, "true");
             return folder;
         },
         kRefusedInstall},
        {"the download's own folder", [&] { return update.download.path; }, kRefusedInstall},
        {"a folder the program made and the page unpacked nothing into", [&] { return update.made_folder(); },
         kRefusedInstall},
        {"an unpacked folder that was cleaned up",
         [&] {
             // With the folder gone altogether, the answer is the plain one for a missing folder,
             // without a path.
             const fs::path folder = unpacked(update.made_folder());
             EXPECT_TRUE(dispatch("cleanup_update_files", {{"tempFiles", {folder.string()}}}).ok);
             return folder;
         },
         "解压的更新文件目录不存在"},
        {"an unpacked folder a file of which was cleaned up",
         [&] { return cleaned_in(unpacked(update.made_folder()), "readme.txt"); }, kRefusedCleaned},
        {"an unpacked folder a folder of which was cleaned up",
         [&] { return cleaned_in(unpacked(update.made_folder()), "docs"); }, kRefusedCleaned},
        {"an unpacked folder cleaned up through a link to it",
         [&] {
             // The clean-up names docs by way of the link, and the install names the real folder.
             // The refusal shows that the removal is noted for the folder itself, whatever path
             // was used.
             const fs::path folder = unpacked(update.made_folder());
             fs::create_directory_symlink(folder, chosen / "link-to-clean");
             EXPECT_TRUE(
                 dispatch("cleanup_update_files", {{"tempFiles", {(chosen / "link-to-clean/docs").string()}}}).ok);
             return folder;
         },
         kRefusedCleaned},
        {"an unpacked folder a clean-up named a missing file of",
         [&] { return cleaned_in(unpacked(update.made_folder()), "gone.txt"); }, kPassedTheCheck},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = c.prepare();
        const Answer a = install(folder);
        EXPECT_FALSE(a.ok);
        // Two of the messages end in the folder's path, which is not known until prepare has run;
        // the others are compared as they are.
        const bool names_the_folder = c.error == kRefusedInstall || c.error == kRefusedCleaned;
        EXPECT_EQ(a.text, names_the_folder ? c.error + folder.string() : c.error);
    }
}

// A clean-up with a NUL in a path would remove the entry named by the part before it: refused whole.
TEST(UpdateCommands, ACleanupPathWithANulRemovesNothing) {
    const DownloadedUpdate update(make_zip({{"readme.txt", "r"}}));
    const fs::path folder = update.made_folder();
    ASSERT_EQ(unpack(update.archive, folder).text, "true");
    // The length 5 has to be given, because a string made from the bare literal would end at the
    // NUL and come out empty. Read as a C string, the whole path would stop at readme.txt, a file
    // that exists.
    const std::string with_nul = (folder / "readme.txt").string() + std::string("\0.bak", 5);
    const Answer a = dispatch("cleanup_update_files", {{"tempFiles", {with_nul}}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, "拒绝删除程序临时目录以外的路径: " + with_nul);
    EXPECT_EQ(read_file(folder / "readme.txt"), "r");
    // The refused clean-up leaves no note either, or this install would be turned down as one of a
    // cleaned folder.
    EXPECT_EQ(install(folder).text, kPassedTheCheck);
}

// What another program (or anything but this program's own clean-up) changes in an unpacked
// update is found right before the install would place it: nothing goes beside the running program.
TEST(UpdateCommands, AnUnpackedFileChangedBehindTheProgramsBackRefusesTheInstall) {
    const fs::path running = *cmd::current_executable();
    const std::string program = running.filename().string();
    // The archive carries a program with the name of the running one, so the install is not
    // stopped for lack of a program and the refusal has to come from the changed file.
    const DownloadedUpdate update(make_zip({{program, "new program"}, {"lib/data.bin", "data"}}));
    // The rewritten files keep their length, 11 bytes for the program and 4 for the data, so a
    // comparison of sizes would miss them. The added file is not in the archive at all: the check
    // has to look for extra files as well as for missing or altered ones.
    const struct {
        std::string name;
        std::function<void(const fs::path&)> change;
        std::string named;
    } cases[] = {
        {"the program rewritten", [&](const fs::path& folder) { write_file(folder / program, "bad program"); },
         program},
        {"a file removed", [](const fs::path& folder) { fs::remove(folder / "lib/data.bin"); }, "lib/data.bin"},
        {"a file rewritten", [](const fs::path& folder) { write_file(folder / "lib/data.bin", "bad!"); },
         "lib/data.bin"},
        {"a file swapped for a FIFO",
         [](const fs::path& folder) {
             // Opening a FIFO for reading blocks until someone writes to it, so a check that
             // simply read the file would hang here instead of answering.
             fs::remove(folder / "lib/data.bin");
             ASSERT_EQ(::mkfifo((folder / "lib/data.bin").c_str(), 0600), 0);
         },
         "lib/data.bin"},
        {"a file added", [](const fs::path& folder) { put_file(folder / "lib/extra.so", "x"); }, "lib/extra.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case unpacks into a folder of its own, so the change made by one does not reach the
        // next.
        const fs::path folder = update.made_folder();
        ASSERT_EQ(unpack(update.archive, folder).text, "true");
        c.change(folder);
        const Answer a = install(folder);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.text, "拒绝安装解压后被改动的更新文件: " + (folder / c.named).string());
        // These are the places an install would have put the files, beside the running program;
        // the first is also where a restart looks.
        EXPECT_FALSE(fs::exists(running.parent_path() / (program + "_new")));
        EXPECT_FALSE(fs::exists(running.parent_path() / "lib/data.bin"));
    }
}

// What the program downloaded and unpacked stays as it left it: the page writes nothing there,
// neither in this program's update folders nor in another's (marked as its own).
TEST(UpdateCommands, ThePageWritesNothingIntoAnUpdatesFolders) {
    const DownloadedUpdate update(make_zip({{"readme.txt", "r"}}));
    const fs::path unpacked = update.made_folder();
    ASSERT_EQ(unpack(update.archive, unpacked).text, "true");
    // Stands for the folder of another program: it lies in the same private temp root and is known
    // by its marker file alone, as this process did not download into it. The root is asked for
    // after update is built, so that it is the redirected one.
    const fs::path other = *orvane::paths::private_temp_root() / "orvane_OtherProgr";
    put_file(other / ".update-download", "");
    ChosenScratchDir chosen;
    fs::create_directory_symlink(unpacked, chosen / "link");
    const std::string zip = make_zip({{"readme.txt", "swapped"}});
    // Every command that can write is tried, each with its own opening words in front of the
    // shared refusal. The path is repeated as the page gave it, even where it goes through the
    // link. The two unpacking commands fail as well, so a folder takes in an archive once and is
    // closed after that.
    const struct {
        std::string command;
        json payload;
        fs::path place;
        std::string prefix;
    } cases[] = {
        {"write_text_file",
         {{"filePath", (unpacked / "readme.txt").string()}, {"content", "swapped"}},
         unpacked / "readme.txt",
         "写入文件失败: "},
        {"write_text_file",
         {{"filePath", update.archive.string()}, {"content", zip}},
         update.archive,
         "写入文件失败: "},
        {"write_text_file",
         {{"filePath", (chosen / "link/readme.txt").string()}, {"content", "swapped"}},
         chosen / "link/readme.txt",
         "写入文件失败: "},
        {"write_text_file",
         {{"filePath", (other / "update.zip").string()}, {"content", zip}},
         other / "update.zip",
         "写入文件失败: "},
        {"save_blob_to_file",
         {{"filePath", update.archive.string()}, {"blobData", json::array({1, 2})}},
         update.archive,
         "保存Blob到文件失败: "},
        {"create_directory", {{"dirPath", (unpacked / "bin").string()}}, unpacked / "bin", "创建目录失败: "},
        {"extract_zip",
         {{"zipPath", update.archive.string()}, {"extractTo", unpacked.string()}},
         unpacked,
         "创建目录失败: "},
        {"extract_update_file",
         {{"zipPath", update.archive.string()}, {"extractTo", unpacked.string()}},
         unpacked,
         "创建目录失败: "},
        {"save_project_file",
         {{"filePath", (unpacked / "a.ovproject").string()}, {"content", "{}"}},
         unpacked / "a.ovproject",
         "保存文件失败: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.place.string());
        const Answer a = dispatch(c.command, c.payload);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.text, c.prefix + "拒绝写入存放更新文件的目录: " + c.place.string());
    }
    EXPECT_EQ(read_file(unpacked / "readme.txt"), "r");
    EXPECT_FALSE(fs::exists(unpacked / "bin"));
    // The install still passes its check, which would catch a changed, missing or added file, so
    // none of the refused calls left a trace in the folder.
    EXPECT_EQ(install(unpacked).text, kPassedTheCheck);
}

// A download into one of the program's private folders, to an address that answers nothing.
Answer download_into(const fs::path& folder, orvane::ipc::AppHandle app) {
    // The download cannot succeed, and the tests make no use of its answer. What they need is the
    // claim it lays on the folder, which lasts beyond the failure.
    return dispatch("download_update_file",
                    {{"downloadUrl", "http://127.0.0.1:1/update.zip"},
                     {"targetPath", (folder / "update.zip").string()},
                     {"expectedHash", "4bdbc2d5f28d1d2b3ee2e1e2a2a2a8e3c6f5c0d7c4c7c4b1d2d0b0a2c4d6e8f0"}},
                    std::move(app));
}

// The parent passes the folder to the child process in this environment variable.
constexpr const char* kFolderOfChild = "ORVANE_TEST_UPDATE_FOLDER";

// Another program downloads into its folder and runs on until it is killed.
TEST(UpdateFolders, AnUpdateFolderGoesOnlyOnceTheProgramHoldingItIsGone) {
    // This has to come first: the child runs the same test and must turn off here, before it makes
    // scratch folders and a child of its own.
    fresh_process::run_if_child([] {
        download_into(std::getenv(kFolderOfChild), std::make_shared<RecordingSink>());
        std::fputs("held\n", stdout);
        // Standard output is a pipe here and therefore buffered in full. Without the flush the
        // word would stay in the child, which does not exit by itself, and the parent would wait
        // for it for good.
        std::fflush(stdout);
        for (;;) ::pause();
    });
    ScratchDir temp_base;
    TempFolderOverride temp{temp_base.path()};
    const auto folder = cmd::create_temp_dir();
    ASSERT_TRUE(folder.ok()) << folder.error();
    int out[2], err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = fresh_process::start_child(out[1], err[1], {std::string(kFolderOfChild) + "=" + *folder});
    ::close(out[1]);
    ::close(err[1]);
    // after the download's own console lines
    std::string said;
    // Reading byte by byte stops right at the end of the word. The parent has closed its own
    // copies of the write ends, so if the child dies early, read reports the end of the stream
    // instead of blocking.
    char c;
    while (!said.ends_with("held\n") && ::read(out[0], &c, 1) == 1) said += c;
    EXPECT_TRUE(said.ends_with("held\n")) << said;

    const auto root = orvane::paths::private_temp_root();
    // The child is alive and holds the folder, so nothing counts as abandoned yet.
    EXPECT_EQ(cmd::remove_abandoned_update_folders(root), 0u);
    // nor does this program's clean-up take it, or anything in it, as a whole call
    put_file(*root / "orvane_OwnLeftOver/x", "x");
    // The leftover that may be removed comes first in the list, so a clean-up that worked entry by
    // entry would have deleted it before reaching the refused one. The marker file is tried too,
    // as its loss would make the folder look like an ordinary one.
    for (const fs::path& named : {fs::path(*folder), fs::path(*folder) / ".update-download"}) {
        const Answer cleaned = dispatch("cleanup_update_files",
                                        {{"tempFiles", {(*root / "orvane_OwnLeftOver").string(), named.string()}}});
        EXPECT_FALSE(cleaned.ok);
        EXPECT_EQ(cleaned.text, "拒绝删除另一个正在运行的程序存放更新文件的目录: " + named.string());
    }
    EXPECT_TRUE(fs::exists(*root / "orvane_OwnLeftOver/x"));
    EXPECT_TRUE(fs::is_directory(*folder));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL takes effect at some later moment; waitpid returns once the child has ended, so its
    // hold on the folder is gone and the count of 1 does not depend on timing.
    EXPECT_EQ(cmd::remove_abandoned_update_folders(root), 1u);
    EXPECT_FALSE(fs::exists(*folder));
    ::close(out[0]);
    ::close(err[0]);
}

TEST(UpdateFolders, OnlyTheMarkedOwnFoldersNoOneHoldsGo) {
    ScratchDir scratch;
    ScratchDir temp_base;
    TempFolderOverride temp{temp_base.path()};
    const auto root = orvane::paths::private_temp_root();
    ASSERT_TRUE(root.ok()) << root.error();
    // Makes a folder that looks like the remains of an earlier run: the marker is there, but no
    // process holds it.
    const auto mark = [](const fs::path& folder) {
        fs::create_directories(folder);
        put_file(folder / ".update-download", "");
        return folder;
    };
    // Each folder fails one condition apart from LeftBehind: held is in use by this very process,
    // plain has no marker because nothing was downloaded into it, other_name has a marker but not
    // a fitting name, and outside lies beyond the root and is reached through a link there.
    const fs::path held = *cmd::create_temp_dir();
    download_into(held, std::make_shared<RecordingSink>());
    const fs::path left = mark(*root / "orvane_LeftBehind");
    const fs::path plain = *cmd::create_temp_dir();
    const fs::path other_name = mark(*root / "orvane_npm_cache");
    const fs::path outside = mark(scratch / "marked");
    fs::create_directory_symlink(outside, *root / "orvane_LinkToFold");
    // A download aimed outside the private temp root must not mark the folder, or a folder of the
    // user's would pass for one of the program's.
    download_into(scratch.path(), std::make_shared<RecordingSink>());

    EXPECT_EQ(cmd::remove_abandoned_update_folders(root), 1u);
    EXPECT_FALSE(fs::exists(left));
    // exists() follows links, so the last entry shows that both the link and the folder behind it
    // are still there.
    for (const fs::path& kept : {held, plain, other_name, outside, *root / "orvane_LinkToFold"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_FALSE(fs::exists(scratch / ".update-download"));

    // the download's own clean-up takes it and lets go of it
    const Answer cleaned = dispatch("cleanup_update_files", {{"tempFiles", {held.string()}}});
    EXPECT_TRUE(cleaned.ok) << cleaned.text;
    // A hold keeps other programs and the sweep away, but not the program that has it: its own
    // clean-up may remove the folder at once.
    EXPECT_FALSE(fs::exists(held));
}

}  // namespace
