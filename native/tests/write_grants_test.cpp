/*
 * Exercises the rule that the page may write only to places the user chose in a dialog or to
 * certain folders of the program. A choice becomes a grant in a WriteGrants registry, which keeps
 * its records in a file, and check_page_write and the page commands are tested against those
 * grants. Some tests drive a registry directly over a scratch file, to cover restarts, the bound,
 * concurrent processes and odd files. Others send commands through page_call in a ProgramHome,
 * with user_picks standing in for the user.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "commands/dialogs.h"
#include "commands/write_grants.h"
#include "fresh_process.h"
#include "page_call.h"
#include "paths/app_dirs.h"
#include "paths/temp_root.h"
#include "program_home.h"
#include "scratch.h"
#include "zip_fixture.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What the user picks in the next dialog.
void user_picks(const fs::path& place) {
    // The place is captured by copy, as the presenter outlives this call. It answers each dialog
    // until another is installed, so tests pass nullptr once they are done picking.
    install_dialog_presenter([place](const DialogSettings&) { return place.string(); });
}

TEST(WriteGrants, OnlyChosenPlacesAndOwnedRootsAreWritable) {
    ProgramHome home;
    const fs::path& dir = home.dir.path();
    write_file(dir / "projects/a.ovproject", "{}");
    write_file(dir / "outside/secret", "keep");
    fs::create_directories(dir / "dev");
    // Four links inside the folder that will be granted. Three lead out of it: to a file, to a
    // name that does not exist yet but that a write would create, and to a folder. The fourth
    // stays inside, so being a link is not by itself a reason to refuse.
    fs::create_symlink(dir / "outside/secret", dir / "dev/link-out");
    fs::create_symlink(dir / "outside/fresh", dir / "dev/dangling-out");
    fs::create_directory_symlink(dir / "outside", dir / "dev/folder-out");
    fs::create_symlink(dir / "dev/inside", dir / "dev/link-in");
    // A file grant covers that one path, so its sibling b.ovproject and its parent folder stay
    // refused below. A folder grant covers what lies beneath it, including paths that do not exist
    // yet.
    grant_chosen_file((dir / "projects/a.ovproject").string());
    grant_chosen_folder((dir / "dev").string());
    ASSERT_TRUE(paths::private_temp_root().ok());
    const fs::path store = user_write_grants().store_file();

    struct Case {
        fs::path path;
        bool allowed;
    };
    // Paths are judged by where they end up: dev/ov-x/../../outside/x starts in the granted folder
    // but lands in outside, so it is refused. The temp root is open beneath but not as a path
    // itself. In the app's data folder external-components is open, while its neighbours and the
    // grants store are not. Relative and empty paths are refused.
    const std::vector<Case> cases = {
        {dir / "projects/a.ovproject", true},
        {dir / "projects/../projects/./a.ovproject", true},
        {dir / "projects/b.ovproject", false},
        {dir / "projects", false},
        {dir / "dev/ov-x/index.vue", true},
        {dir / "dev/ov-new/deeper/file", true},
        {dir / "dev/../outside/secret", false},
        {dir / "dev/ov-x/../../outside/x", false},
        {dir / "dev/link-out", false},
        {dir / "dev/dangling-out", false},
        {dir / "dev/folder-out/x", false},
        {dir / "dev/link-in", true},
        {home.temp_root() / "orvane_abc/debug/file.js", true},
        {home.temp_root(), false},
        {dir / "cache/com.orvane.app/debug-workspace/stop", true},
        {dir / "data/com.orvane.app/external-components/ov-a/config.js", true},
        {dir / "data/com.orvane.app/elsewhere", false},
        {store, false},
        {store.parent_path() / "other", false},
        {"relative-name.ovproject", false},
        {"/", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(check_page_write(c.path.string()).ok(), c.allowed) << c.path;
    EXPECT_EQ(check_page_write((dir / "projects/b").string()).error(),
              "拒绝写入未在文件对话框中选择的位置: " + (dir / "projects/b").string());
    // The length of 8 keeps the NUL and the "b" after it; without it the string would stop at
    // "/tmp/a" and the check would see an ordinary path.
    EXPECT_EQ(check_page_write(std::string("/tmp/a\0b", 8)).error(), "file name contained an unexpected NUL byte");

    // a folder the user chose that holds the grants' own folder still leaves that folder out
    grant_chosen_folder(dir.string());
    // The same file was refused in the cases above, so it is the new grant that lets it through.
    EXPECT_TRUE(check_page_write((dir / "projects/b.ovproject").string()).ok());
    EXPECT_FALSE(check_page_write(store.string()).ok());
    EXPECT_FALSE(check_page_write((store.parent_path() / "grants.lock").string()).ok());
}

// Grants outlive the registry that made them, most recent first, at most kMostWriteGrants;
// a grant in use is kept when newer ones push older ones out.
TEST(WriteGrants, LastAcrossRestartsBoundedWithTheUsedKept) {
    ScratchDir dir;
    const fs::path store = dir / "grants/grants";
    {
        WriteGrants first(store);
        first.grant({WriteGrant::Kind::file, "/p/old.ovproject"});
        first.grant({WriteGrant::Kind::folder, "/p/dev"});
    }
    // Nothing is shared with the first registry but the file. covers accepts anything beneath a
    // granted folder, while is_granted_folder accepts only the folder itself.
    WriteGrants restarted(store);
    EXPECT_TRUE(restarted.covers("/p/old.ovproject"));
    EXPECT_TRUE(restarted.covers("/p/dev/ov-a/x"));
    EXPECT_TRUE(restarted.is_granted_folder("/p/dev"));
    EXPECT_FALSE(restarted.is_granted_folder("/p/dev/ov-a"));
    EXPECT_FALSE(restarted.covers("/p/other"));
    {
        WriteGrants later(store);
        // This lookup counts as a use and moves the older grant ahead of /p/dev. With a bound of
        // 200, the 199 new grants leave room for one of the two: old.ovproject stays and /p/dev
        // drops out. Without the lookup it would be the other way round.
        EXPECT_TRUE(later.covers("/p/old.ovproject"));
        for (std::size_t n = 0; n < kMostWriteGrants - 1; ++n)
            later.grant({WriteGrant::Kind::file, "/many/" + std::to_string(n)});
    }
    WriteGrants after(store);
    EXPECT_TRUE(after.covers("/p/old.ovproject"));
    // The oldest of the new grants is still there, so exactly one grant was pushed out.
    EXPECT_TRUE(after.covers("/many/0"));
    EXPECT_FALSE(after.covers("/p/dev/ov-a/x"));
}

// Two program processes each keep a registry over the one file: grants made at once are all kept.
TEST(WriteGrants, TwoProcessesGrantingAtOnceKeepBoth) {
    // Two writers with 40 grants each make 80, well below the bound, so a missing grant means a
    // lost write and not one pushed out.
    constexpr int kEach = 40;
    fresh_process::run_if_child([] {
        // The child learns the shared file and its own name from the environment variables passed
        // to start_child below. The name goes into each path, so the two sets of grants never
        // overlap.
        WriteGrants mine(std::getenv("ORVANE_TEST_GRANTS_STORE"));
        const std::string who = std::getenv("ORVANE_TEST_GRANTS_WHO");
        for (int n = 0; n < kEach; ++n) mine.grant({WriteGrant::Kind::file, "/" + who + "/" + std::to_string(n)});
    });
    ScratchDir dir;
    const fs::path store = dir / "grants/grants";
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::vector<pid_t> children;
    // Both children are started before either is waited for, so that their writes can overlap.
    for (const std::string who : {"a", "b"})
        children.push_back(fresh_process::start_child(
            quiet, quiet, {"ORVANE_TEST_GRANTS_STORE=" + store.string(), "ORVANE_TEST_GRANTS_WHO=" + who}));
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::close(quiet);
    // Opened after both children have ended, so it reads the file as they left it.
    WriteGrants reader(store);
    for (int n = 0; n < kEach; ++n) {
        EXPECT_TRUE(reader.covers("/a/" + std::to_string(n))) << n;
        EXPECT_TRUE(reader.covers("/b/" + std::to_string(n))) << n;
    }
}

// The writing commands as the page sends them: refused until the user chose the place in a
// dialog, each in its own words, and nothing written.
TEST(WriteGrants, TheWritingCommandsWriteOnlyWhereTheUserChose) {
    ProgramHome home;
    const fs::path& dir = home.dir.path();
    const fs::path project = dir / "projects/demo.ovproject";
    const fs::path dev = dir / "dev";
    fs::create_directories(dev);
    // An existing file with known content shows whether a refused command overwrote it.
    write_file(dir / ".bashrc", "mine");
    const std::string file_refusal = "拒绝写入未在文件对话框中选择的位置: ";
    const std::string folder_refusal = "拒绝写入未在文件夹对话框中选择的位置: ";
    const auto save = [](const fs::path& file) {
        return page_call("save_project_file", {{"filePath", file.string()}, {"content", "{\"v\":1}"}});
    };
    // One piece that is both first and last, so a single call carries the whole save.
    const auto first_piece = [](const fs::path& file) {
        return page_call("save_project_file_piece",
                         {{"filePath", file.string()}, {"content", "{}"}, {"first", true}, {"last", true}});
    };
    const auto blob = [](const fs::path& file) {
        return page_call("save_blob_to_file", {{"blobData", json::array({1, 2})}, {"filePath", file.string()}});
    };
    const auto text = [](const fs::path& file) {
        return page_call("write_text_file", {{"filePath", file.string()}, {"content", "x"}});
    };
    const auto folder = [](const fs::path& path) {
        return page_call("create_directory", {{"dirPath", path.string()}});
    };
    // The entry has the same name as the grants file, so unpacking it into the grants folder would
    // replace the user's grants with the archive's bytes.
    write_file(dir / "in.zip", make_zip({{"grants", "forged"}}));
    const auto unzip = [&](const fs::path& to) {
        return page_call("extract_zip", {{"zipPath", (dir / "in.zip").string()}, {"extractTo", to.string()}});
    };
    const fs::path grants_folder = user_write_grants().store_file().parent_path();

    struct Case {
        std::string what;
        ipc::Answer answer;
        std::string refusal;
    };
    const fs::path bashrc = dir / ".bashrc";
    // The commands run while this list is being built, before any dialog has been answered. The
    // refusals for folder and unzip speak of the folder dialog, the other four of the file dialog.
    const std::vector<Case> before = {
        {"save", save(project), "保存文件失败: " + file_refusal + project.string()},
        {"piece", first_piece(bashrc), "保存文件失败: " + file_refusal + bashrc.string()},
        {"blob", blob(bashrc), "保存Blob到文件失败: " + file_refusal + bashrc.string()},
        {"text", text(dev / "ov-a/index.vue"), "写入文件失败: " + file_refusal + (dev / "ov-a/index.vue").string()},
        {"folder", folder(dev / "ov-a"), "创建目录失败: " + folder_refusal + (dev / "ov-a").string()},
        {"unzip", unzip(dev / "ov-z"), "创建目录失败: " + folder_refusal + (dev / "ov-z").string()},
    };
    for (const Case& c : before) {
        EXPECT_FALSE(c.answer.ok) << c.what;
        EXPECT_EQ(c.answer.text, c.refusal) << c.what;
    }
    // The refusal has to come before any parent folder is made, otherwise projects or ov-a would
    // be left behind.
    EXPECT_FALSE(fs::exists(dir / "projects"));
    EXPECT_FALSE(fs::exists(dev / "ov-a"));
    EXPECT_EQ(read_file(bashrc), "mine");

    // The two dialogs grant different things: the save dialog the one file, the folder dialog all
    // that lies beneath the folder. Each answers with the chosen path as a JSON string.
    user_picks(project);
    EXPECT_EQ(page_call("save_project_dialog", {{"defaultName", "demo.ovproject"}}).text,
              json(project.string()).dump());
    user_picks(dev);
    EXPECT_EQ(page_call("select_folder_dialog", {{"title", "选择组件开发目录"}}).text, json(dev.string()).dump());
    install_dialog_presenter(nullptr);

    // The projects folder did not exist a moment ago, so the save also makes the folder above the
    // granted file.
    EXPECT_TRUE(save(project).ok);
    // Read before the next call, which saves other content to the same file.
    EXPECT_EQ(read_file(project), "{\"v\":1}");
    EXPECT_TRUE(first_piece(project).ok);
    EXPECT_TRUE(folder(dev / "ov-a").ok);
    EXPECT_TRUE(text(dev / "ov-a/index.vue").ok);
    EXPECT_TRUE(blob(dev / "ov-a/logo.png").ok);
    EXPECT_TRUE(unzip(dev / "ov-z").ok);
    // Choosing demo.ovproject opened that file only, not the folder it lies in.
    EXPECT_EQ(save(dir / "projects/other.ovproject").text,
              "保存文件失败: " + file_refusal + (dir / "projects/other.ovproject").string());
    EXPECT_FALSE(blob(bashrc).ok);
    EXPECT_EQ(read_file(bashrc), "mine");
    // live debug's stop file in the program's own temp root
    EXPECT_TRUE(save(home.temp_root() / "orvane_x/stop").ok);
    // not even a folder the user chose lets an archive's entries over the grants themselves
    user_picks(dir);
    page_call("select_folder_dialog", json::object());
    install_dialog_presenter(nullptr);
    // The chosen folder holds the grants folder, so the place itself is granted. The refusal
    // therefore names the program's own data as the reason, not an unchosen place.
    EXPECT_EQ(unzip(grants_folder).text, "创建目录失败: 拒绝写入程序自身的数据: " + grants_folder.string());
}

// The update's archive goes only into a download folder the program made, never through a link.
TEST(WriteGrants, AnUpdateDownloadsOnlyIntoAFolderTheProgramMade) {
    ProgramHome home;
    const fs::path& dir = home.dir.path();
    const ipc::Answer made = page_call("create_temp_dir", json::object());
    ASSERT_TRUE(made.ok) << made.text;
    // The answer is a JSON string, so it is parsed to get the bare path.
    const fs::path folder = json::parse(made.text).get<std::string>();
    write_file(dir / "elsewhere/target", "keep");
    fs::create_symlink(dir / "elsewhere/target", folder / "link.zip");
    const std::string refusal = "创建目标文件失败: 拒绝写入程序临时目录中下载目录以外的位置: ";
    // A refused target must answer with the refusal and not with a failed request, which shows
    // that the path is checked before any connection is tried.
    const auto download = [](const fs::path& target) {
        return page_call("download_update_file", {{"downloadUrl", "http://127.0.0.1:9/update.zip"},
                                                  {"targetPath", target.string()},
                                                  {"expectedHash", "00"}});
    };
    // In order: outside the temp root, directly in it, in another of its folders, a link inside
    // the download folder, a subfolder of it, and a path that climbs back out. The refusal repeats
    // the path as it was sent, with its ".." still in place.
    for (const fs::path& target :
         {dir / "elsewhere/target", home.temp_root() / "update.zip", home.temp_root() / "orvane_npm_cache/update.zip",
          folder / "link.zip", folder / "sub/update.zip", folder / "../update.zip"}) {
        EXPECT_EQ(download(target).text, refusal + target.string());
    }
    EXPECT_EQ(read_file(dir / "elsewhere/target"), "keep");
    // the program's own folder: the download is tried (and here finds no server)
    EXPECT_TRUE(download(folder / "update.zip").text.starts_with("下载请求失败: "))
        << download(folder / "update.zip").text;
}

// A damaged or forged grants file, however large, is read only as far as the grants kept: the
// dialogs and the saves answer, with the first kMostWriteGrants of it and nothing after them.
TEST(WriteGrants, AnOversizedGrantsFileKeepsOnlyItsFirstGrants) {
    ProgramHome home;
    // The records below are written by hand, so they use the path with its links resolved, the
    // form in which places are compared.
    const fs::path dir = fs::canonical(home.dir.path());
    const fs::path store = paths::app_data_dir() / "write-grants" / "grants";
    fs::create_directories(store.parent_path());
    {
        std::string records;
        // A record is a kind letter, D for a folder, then the path and a closing NUL. The file is
        // in place before the first command is sent.
        for (int n = 0; n < 300000; ++n) records += "D" + (dir / "g" / std::to_string(n)).string() + '\0';
        write_file(store, records);
    }
    const auto text = [](const fs::path& file) {
        return page_call("write_text_file", {{"filePath", file.string()}, {"content", "x"}});
    };
    EXPECT_TRUE(text(dir / "g/0/a.txt").ok);
    // Counting from 0, folder 199 is the 200th record and the last one kept; 200 is the first one
    // ignored.
    EXPECT_TRUE(text(dir / "g/199/a.txt").ok);
    EXPECT_FALSE(text(dir / "g/200/a.txt").ok);
    EXPECT_FALSE(text(dir / "g/299999/a.txt").ok);
    EXPECT_FALSE(text(dir / "elsewhere/a.txt").ok);
    fs::create_directories(dir / "picked");
    user_picks(dir / "picked");
    EXPECT_EQ(page_call("select_folder_dialog", json::object()).text, json((dir / "picked").string()).dump());
    install_dialog_presenter(nullptr);
    EXPECT_TRUE(text(dir / "picked/a.txt").ok);
    const std::string kept = read_file(store);
    // One NUL closes each record, so this counts the grants. The picked folder went in at the
    // front and the total stayed at the bound, which also shows that the oversized file was
    // rewritten at its proper size.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\0'), std::ptrdiff_t(kMostWriteGrants));
    EXPECT_TRUE(kept.starts_with("D" + (dir / "picked").string() + '\0'));
}

// The grants file is the program's own: a FIFO there is not waited on, a link there is neither
// read nor written through, and the next grant replaces either with the file.
TEST(WriteGrants, AGrantsFileThatIsAFifoOrALinkIsNeitherWaitedOnNorFollowed) {
    ScratchDir dir;
    const fs::path store = dir / "grants/grants";
    fs::create_directories(store.parent_path());
    ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
    {
        // A plain open for reading would block here until some writer opened the FIFO, and the
        // test would hang.
        WriteGrants fifo(store);
        EXPECT_FALSE(fifo.covers("/p/x"));
        fifo.grant({WriteGrant::Kind::file, "/p/x"});
    }
    // symlink_status looks at the name itself; a link to a regular file would pass with a call
    // that follows links.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(store)));
    EXPECT_TRUE(WriteGrants(store).covers("/p/x"));

    // A well-formed record for a file, so a registry that read through the link would cover
    // /p/victim. The NUL is added as a character because the literal's own terminator is not
    // copied into the string.
    const std::string victim(std::string("F/p/victim") + '\0');
    write_file(dir / "victim", victim);
    fs::remove(store);
    fs::create_symlink(dir / "victim", store);
    WriteGrants linked(store);
    EXPECT_FALSE(linked.covers("/p/victim"));
    linked.grant({WriteGrant::Kind::file, "/p/y"});
    // The bytes behind the link are unchanged, so the grant replaced the link and did not write
    // through it.
    EXPECT_EQ(read_file(dir / "victim"), victim);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(store)));
    EXPECT_TRUE(WriteGrants(store).covers("/p/y"));
}

}  // namespace
}  // namespace orvane::commands
