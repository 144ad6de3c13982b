/*
 * Checks how an unpacked update is placed beside the running program, how its temporary files are
 * removed and how an interrupted install is undone. Most install tests lay out an old application
 * and an unpacked update in a scratch folder, record the update's files, run the install and
 * compare snapshots of the application folder. The record has to be taken before the install,
 * which refuses anything that differs from it. A failed install must leave the snapshot as it was.
 * The last test kills a child process in the middle of placing files and then runs the recovery.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <map>
#include <thread>

#include "commands/auto_update.h"
#include "commands/auto_update_internal.h"
#include "common/unique_fd.h"
#include "fresh_process.h"
#include "update_test_support.h"

namespace {

using namespace orvane::commands;
using namespace update_test;
using orvane::Result;

struct Entry {
    std::string path;
    std::string content;
    bool executable = false;
};

// Adds to whatever root already holds, and creates root even for an empty list. The execute bit is
// set only where an entry asks for it, so a test can describe an archive that lost its file modes.
void lay_out(const fs::path& root, const std::vector<Entry>& entries) {
    fs::create_directories(root);
    for (const Entry& e : entries) {
        put_file(root / e.path, e.content);
        if (e.executable) fs::permissions(root / e.path, fs::perms::owner_exec, fs::perm_options::add);
    }
}

// Every file below root with its content, folders as "/", links as "->".
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = entry.path().lexically_relative(root).string();
        // Links are tested first because is_directory() follows them and would list a link to a
        // folder as a folder. File modes are not part of the snapshot, so tests that care about
        // them check them separately.
        if (entry.is_symlink()) out[rel] = "->" + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory()) out[rel] = "/";
        else out[rel] = read_file(entry.path());
    }
    return out;
}

// The suffix goes before the last dot only, so data.tar.gz becomes data.tar_new.gz. A leading dot
// does not start an extension, which is why .env becomes .env_new. Program names are not split:
// Tool.EXE simply gets the suffix at its end.
TEST(UpdateNaming, NewNamesBesideTheRunningProgram) {
    const std::pair<std::string, std::string> files[] = {
        {"config.json", "config_new.json"},
        {"data.tar.gz", "data.tar_new.gz"},
        {"LICENSE", "LICENSE_new"},
        {".env", ".env_new"},
        {"name.", "name_new."},
        {"app.exe", "app_new.exe"},
    };
    for (const auto& [name, expected] : files) EXPECT_EQ(new_file_name(name), expected) << name;
    EXPECT_EQ(new_executable_name("orvane"), "orvane_new");
    EXPECT_EQ(new_executable_name("Tool.EXE"), "Tool.EXE_new");
    EXPECT_EQ(signature_name("orvane_new"), "orvane_new.sig");
}

// A name match beats an execute bit: orvane without a mode wins over the executable tool.
// Otherwise depth decides, so bin/app wins over bin/lib/helper. Two candidates at the same depth
// are an error that lists them sorted, "a, b", although the archive has b first. setup.exe does
// not count, having neither an execute bit nor an ELF header.
TEST(FindUpdateExecutable, ChoosesByNameThenShallowestAndRefusesTies) {
    // The ELF row splits its literal after \x7f because E is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    const struct {
        const char* label;
        std::vector<Entry> archive;
        std::string chosen;  // relative path, or the start of the error text
        bool fails;
    } cases[] = {
        {"named like the running program, even without a file mode",
         {{"orvane", "new"}, {"tool", "x", true}},
         "orvane",
         false},
        {"the only executable", {{"app-2.0", "x", true}, {"config.json", "{}"}}, "app-2.0", false},
        {"the shallowest one",
         {{"bin/app", "x", true}, {"bin/lib/helper", "x", true}, {"README", "r"}},
         "bin/app",
         false},
        {"an ELF image that lost its file mode",
         {{"app-2.0",
           "\x7f"
           "ELF\x02\x01"},
          {"notes.txt", "ELF"}},
         "app-2.0",
         false},
        {"named like the running program but deeper", {{"sub/orvane", "x", true}}, "sub/orvane", false},
        {"two at the same depth",
         {{"b", "x", true}, {"a", "x", true}},
         "更新文件中有多个可执行文件，无法确定新程序: a, b",
         true},
        {"none", {{"config.json", "{}"}, {"setup.exe", "MZ"}}, "在更新文件中未找到可执行文件", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir scratch;
        lay_out(scratch.path(), c.archive);
        Result<fs::path> r = find_update_executable(scratch.path(), "orvane");
        if (c.fails) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), c.chosen);
        } else {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_EQ(*r, scratch.path() / c.chosen);
        }
    }
}

// An installed application with a program, a file that updates replace and a file that no update
// mentions. The paths are built from scratch and app, so the order of the members matters.
struct InstallFixture {
    ScratchDir scratch;
    fs::path app = scratch / "app";
    fs::path running = app / "orvane";
    // Only a path: the constructor does not create the folder, which lets one test run the install
    // without it.
    fs::path unpacked = scratch / "unpacked";

    InstallFixture() {
        lay_out(app, {{"orvane", "old program", true}, {"assets/a.txt", "old a"}, {"assets/keep.txt", "kept"}});
    }
};

// The install of what lies in the unpacked folder now, as the program records it once it has unpacked.
Result<InstallResult> install_as_unpacked(const InstallFixture& f) {
    // Recording fails when the folder does not exist. An empty record is passed on in that case,
    // so the error a test sees comes from the install itself.
    const Result<UnpackedFiles> files = UnpackedFiles::record(f.unpacked);
    return install_update_files(f.unpacked, files.ok() ? *files : UnpackedFiles{}, f.running);
}

// Files at the top of the archive get a new name and leave the old ones alone, while files in
// subfolders keep their names and replace what is there. The program and its signature are renamed
// after the running program, whatever the archive calls them: app-2.0 becomes orvane_new.
TEST(InstallUpdate, PlacesEverythingBesideTheRunningProgram) {
    InstallFixture f;
    lay_out(f.unpacked, {{"app-2.0", "new program", true},
                         {"app-2.0.sig", "signature"},
                         {"config.json", "{}"},
                         {"LICENSE", "text"},
                         {"assets/a.txt", "new a"},
                         {"assets/img/b.png", "png"}});

    Result<InstallResult> r = install_as_unpacked(f);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(
        to_json(*r).dump(),
        R"({"success":true,"message":"更新文件准备完成。新可执行文件已保存为: orvane_new。点击重启更新以完成安装",)"
        R"("installed_path":")" +
            f.app.string() + R"(","backup_path":null})");
    // orvane still holds the old program, since the new one only waits beside it, and
    // assets/keep.txt survives because folders are merged, not replaced.
    const std::map<std::string, std::string> expected{
        {"orvane", "old program"},   {"orvane_new", "new program"}, {"orvane_new.sig", "signature"},
        {"config_new.json", "{}"},   {"LICENSE_new", "text"},       {"assets", "/"},
        {"assets/a.txt", "new a"},   {"assets/keep.txt", "kept"},   {"assets/img", "/"},
        {"assets/img/b.png", "png"},
    };
    EXPECT_EQ(snapshot(f.app), expected);
    EXPECT_NE(fs::status(f.app / "orvane_new").permissions() & fs::perms::owner_exec, fs::perms::none);
}

// The program arrives twice: as orvane_new beside the running one, and as bin/tool because
// subfolders are placed with all they contain. The signature follows both copies.
TEST(InstallUpdate, ProgramFromASubfolderAlsoArrivesWithItsFolder) {
    InstallFixture f;
    lay_out(f.unpacked, {{"bin/tool", "new program"}, {"bin/tool.sig", "signature"}});
    fs::permissions(f.unpacked / "bin/tool", fs::perms::owner_exec, fs::perm_options::add);

    Result<InstallResult> r = install_as_unpacked(f);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(read_file(f.app / "orvane_new"), "new program");
    EXPECT_EQ(read_file(f.app / "orvane_new.sig"), "signature");
    EXPECT_EQ(read_file(f.app / "bin/tool"), "new program");
    EXPECT_EQ(read_file(f.app / "bin/tool.sig"), "signature");
}

// The program is found by its name alone here, so the execute bit has to come from the install.
TEST(InstallUpdate, ProgramWithoutFileModeBecomesRunnable) {
    InstallFixture f;
    lay_out(f.unpacked, {{"orvane", "new program"}});
    ASSERT_TRUE(install_as_unpacked(f).ok());
    EXPECT_NE(fs::status(f.app / "orvane_new").permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST(InstallUpdate, AFailureLeavesTheInstallationAsItWas) {
    const struct {
        const char* label;
        std::function<void(InstallFixture&)> prepare;
        std::string error_prefix;
    } cases[] = {
        {"no executable in the archive",
         [](InstallFixture& f) {
             lay_out(f.unpacked, {{"config.json", "{}"}, {"assets/a.txt", "new a"}});
         },
         "在更新文件中未找到可执行文件"},
        {"a file of the archive cannot be read",
         [](InstallFixture& f) {
             lay_out(f.unpacked, {{"orvane", "new"}, {"assets/a.txt", "new a"}});
             // A link to nothing cannot be read by any user, so this row does not depend on
             // permissions.
             fs::create_symlink(f.scratch / "nowhere", f.unpacked / "broken.txt");
         },
         "复制文件失败: "},
        {"a file would replace a folder of the application",
         [](InstallFixture& f) {
             // assets/a.txt and config.json could be placed without trouble, so an install that
             // met the conflict at assets/b.txt and simply stopped would leave new files behind.
             lay_out(f.unpacked,
                     {{"orvane", "new"}, {"config.json", "{}"}, {"assets/a.txt", "new a"}, {"assets/b.txt", "new b"}});
             fs::create_directories(f.app / "assets/b.txt");
         },
         "复制文件失败: "},
        {"a folder would replace a file of the application",
         [](InstallFixture& f) {
             // The same conflict the other way round: docs has to become a folder, but the
             // application has a file of that name.
             lay_out(f.unpacked, {{"orvane", "new"}, {"assets/a.txt", "new a"}, {"docs/guide.md", "g"}});
             put_file(f.app / "docs", "a file");
         },
         "创建目录失败: "},
        {"a FIFO in the archive",
         [](InstallFixture& f) {
             lay_out(f.unpacked, {{"orvane", "new"}});
             // Opening a FIFO for reading normally waits for a writer, so this row would hang if
             // the copy treated the pipe as an ordinary file.
             ASSERT_EQ(::mkfifo((f.unpacked / "pipe").c_str(), 0600), 0);
         },
         "复制文件失败: "},
        {"the unpacked folder is missing", [](InstallFixture&) {}, "解压的更新文件目录不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        InstallFixture f;
        c.prepare(f);
        // Taken after prepare, because two of the rows add something to the application folder
        // themselves.
        const auto before = snapshot(f.app);
        Result<InstallResult> r = install_as_unpacked(f);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().starts_with(c.error_prefix)) << r.error();
        EXPECT_EQ(snapshot(f.app), before);
    }
}

// The unpacked update as a recorded install finds it.
void lay_out_update(const fs::path& unpacked) {
    // Five files, and the kill test below relies on that number and on the order in which they are
    // placed. Adding a file here shifts what its counts of 1, 3 and 5 refer to.
    lay_out(unpacked, {{"orvane", "new program", true},
                       {"orvane.sig", "signature"},
                       {"config.json", "{}"},
                       {"assets/a.txt", "new a"},
                       {"assets/img/b.png", "png"}});
}

// Whatever changed since the program unpacked the update, by whichever road, nothing is placed.
TEST(InstallUpdate, AnythingChangedSinceUnpackingRefusesTheInstall) {
    const struct {
        const char* label;
        std::function<void(InstallFixture&)> change;
        std::string named;  // the entry the refusal names, relative to the unpacked folder
    } cases[] = {
        {"a file removed", [](InstallFixture& f) { fs::remove(f.unpacked / "config.json"); }, "config.json"},
        {"a file rewritten in place, same size",
         [](InstallFixture& f) { write_file(f.unpacked / "assets/a.txt", "bad a"); }, "assets/a.txt"},
        {"a file renamed over another",
         [](InstallFixture& f) { fs::rename(f.unpacked / "config.json", f.unpacked / "assets/a.txt"); },
         "assets/a.txt"},
        {"a file added", [](InstallFixture& f) { put_file(f.unpacked / "assets/run.sh", "x"); }, "assets/run.sh"},
        {"a file added beside the program", [](InstallFixture& f) { put_file(f.unpacked / "run.sh", "x"); }, "run.sh"},
        {"a folder removed", [](InstallFixture& f) { fs::remove_all(f.unpacked / "assets/img"); }, "assets/img"},
        {"a file swapped for a link to one outside",
         [](InstallFixture& f) {
             // The file behind the link has the same content as the recorded one, so reading
             // through the link would show no difference; the kind of entry gives it away.
             put_file(f.scratch / "elsewhere.json", "{}");
             fs::remove(f.unpacked / "config.json");
             fs::create_symlink(f.scratch / "elsewhere.json", f.unpacked / "config.json");
         },
         "config.json"},
        {"a folder swapped for a link to a copy",
         [](InstallFixture& f) {
             // The folder is moved, not rewritten, so the files reached through the link are the
             // recorded ones. Only the link in place of the folder differs.
             fs::rename(f.unpacked / "assets", f.scratch / "assets");
             fs::create_directory_symlink(f.scratch / "assets", f.unpacked / "assets");
         },
         "assets"},
        {"a file swapped for a FIFO",
         [](InstallFixture& f) {
             fs::remove(f.unpacked / "config.json");
             ASSERT_EQ(::mkfifo((f.unpacked / "config.json").c_str(), 0600), 0);
         },
         "config.json"},
        {"the program rewritten", [](InstallFixture& f) { write_file(f.unpacked / "orvane", "bad program"); },
         "orvane"},
        {"the program's signature removed", [](InstallFixture& f) { fs::remove(f.unpacked / "orvane.sig"); },
         "orvane.sig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        InstallFixture f;
        lay_out_update(f.unpacked);
        // The record has to be taken before the change, since it is what the install compares the
        // folder with.
        const Result<UnpackedFiles> recorded = UnpackedFiles::record(f.unpacked);
        ASSERT_TRUE(recorded.ok()) << recorded.error();
        c.change(f);
        const auto before = snapshot(f.app);
        Result<InstallResult> r = install_update_files(f.unpacked, *recorded, f.running);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "拒绝安装解压后被改动的更新文件: " + (f.unpacked / c.named).string());
        EXPECT_EQ(snapshot(f.app), before);
    }
}

// A clean-up from another thread while the install runs: the installation ends up whole, or as it was.
TEST(InstallUpdate, ACleanupDuringTheInstallLeavesNoPartInstall) {
    // The empty path stands for the whole unpacked folder, because joining it to a path names the
    // folder itself.
    const fs::path removed[] = {"", "assets", "assets/img/b.png", "config.json", "orvane"};
    for (const fs::path& target : removed) {
        SCOPED_TRACE(target);
        InstallFixture f;
        lay_out_update(f.unpacked);
        // Two hundred more files make the install last longer, so the clean-up is more likely to
        // meet it half-way. They are written before the record is taken, or the install would
        // refuse them as added.
        for (int i = 0; i < 200; ++i) put_file(f.unpacked / "assets/many" / std::to_string(i), std::to_string(i));
        const Result<UnpackedFiles> recorded = UnpackedFiles::record(f.unpacked);
        ASSERT_TRUE(recorded.ok()) << recorded.error();
        const auto before = snapshot(f.app);
        // a clean-up that fails part-way is one more state the install may meet
        std::thread cleanup(
            [&] { static_cast<void>(remove_update_files({(f.unpacked / target).string()}, f.scratch.path())); });
        Result<InstallResult> r = install_update_files(f.unpacked, *recorded, f.running);
        cleanup.join();
        const auto after = snapshot(f.app);
        // Either outcome is accepted, as the threads race: an install that failed must have
        // changed nothing, and one that succeeded must have placed everything.
        if (!r.ok()) {
            EXPECT_EQ(after, before) << r.error();
            continue;
        }
        std::map<std::string, std::string> whole = before;
        whole.insert({{"orvane_new", "new program"},
                      {"orvane_new.sig", "signature"},
                      {"config_new.json", "{}"},
                      {"assets/img", "/"},
                      {"assets/img/b.png", "png"},
                      {"assets/many", "/"}});
        // insert() leaves a key that already exists untouched, so the one file that replaces an
        // old one has to be assigned.
        whole["assets/a.txt"] = "new a";
        for (int i = 0; i < 200; ++i) whole["assets/many/" + std::to_string(i)] = std::to_string(i);
        EXPECT_EQ(after, whole);
    }
}

TEST(CleanupUpdateFiles, RemovesInOrderAndStopsAtTheFirstFailure) {
    ScratchDir scratch;
    lay_out(scratch.path(), {{"pkg_new.zip", "zip"}, {"unpacked/a/b.txt", "b"}, {"later.txt", "l"}});
    fs::create_symlink(scratch / "unpacked", scratch / "link");

    // A path that does not exist counts as removed. The link goes as a link while its target still
    // exists, and the target is removed by its own entry at the end of the list.
    Result<bool> r = remove_update_files({(scratch / "gone").string(), (scratch / "link").string(),
                                          (scratch / "pkg_new.zip").string(), (scratch / "unpacked").string()},
                                         scratch.path());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(snapshot(scratch.path()), (std::map<std::string, std::string>{{"later.txt", "l"}}));

    // procfs refuses to delete its files, even for root; so the whole tree is the root here.
    lay_out(scratch.path(), {{"first.txt", "f"}});
    // What was removed before the failure stays removed: first.txt is gone, while later.txt,
    // listed after the failing path, is untouched.
    r = remove_update_files({(scratch / "first.txt").string(), "/proc/self/status", (scratch / "later.txt").string()},
                            fs::path("/"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("删除临时文件失败: /proc/self/status: ")) << r.error();
    EXPECT_EQ(snapshot(scratch.path()), (std::map<std::string, std::string>{{"later.txt", "l"}}));
}

// One path outside the root refuses the whole call before anything goes.
TEST(CleanupUpdateFiles, APathOutsideTheTempRootRefusesTheCall) {
    ScratchDir scratch;
    const fs::path root = scratch / "root";
    lay_out(scratch.path(), {{"root/pkg_new.zip", "zip"}, {"home/.ssh/id", "key"}, {"home/notes.txt", "n"}});
    fs::create_directory_symlink(scratch / "home", root / "link-out");
    const auto before = snapshot(scratch.path());
    // Being below root by spelling is not enough. link-out/notes.txt leads through the link into
    // home, and link-out/.. looks like root itself but resolves to the parent of home. Root itself
    // is refused too, so a caller can remove only what lies inside it.
    for (const fs::path outside : {scratch / "home", scratch / "home/notes.txt", root, root / "link-out/notes.txt",
                                   root / "../home/.ssh", root / "link-out/.."}) {
        SCOPED_TRACE(outside);
        // The acceptable path comes first in the list, so a loop that checked and deleted one path
        // at a time would already have removed it.
        Result<bool> r = remove_update_files({(root / "pkg_new.zip").string(), outside.string()}, root);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "拒绝删除程序临时目录以外的路径: " + outside.string());
        EXPECT_EQ(snapshot(scratch.path()), before);
    }
    // A link may be removed when it is the last part of the path: its own place is inside root,
    // and the folder it points to keeps its files.
    ASSERT_TRUE(remove_update_files({(root / "link-out").string()}, root).ok());
    EXPECT_EQ(read_file(scratch / "home/.ssh/id"), "key");
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link-out")));
}

}  // namespace

namespace {

// Environment variables that carry the scratch folder and the number of placements to the child
// process, which shares no memory with the test that starts it.
constexpr const char* kScratchOfChild = "ORVANE_TEST_INSTALL_SCRATCH";
constexpr const char* kPlacedBeforeKill = "ORVANE_TEST_PLACED_BEFORE_KILL";
// At namespace scope so that the hook, a lambda without captures, can count it down.
int g_placed_before_kill = 0;

}  // namespace

// A kill while an install places its files leaves a mix of old and new beside the program; the
// next start undoes it and removes what the install staged, and an install still running keeps
// its own staging folder.
TEST(InstallUpdate, AKillWhilePlacingIsUndoneAtTheNextStart) {
    // Comes before everything else in the test so that the child takes this branch and does not
    // reach the loop that starts children.
    fresh_process::run_if_child([] {
        const fs::path scratch = std::getenv(kScratchOfChild);
        g_placed_before_kill = std::atoi(std::getenv(kPlacedBeforeKill));
        update_detail::after_file_placed = [] {
            // With a count of 3 the hook sees 2, 1 and 0 and kills the process after the third
            // file. SIGKILL cannot be caught, so no destructor or error path of the install gets
            // to clean up.
            if (--g_placed_before_kill == 0) ::raise(SIGKILL);
        };
        const Result<UnpackedFiles> files = UnpackedFiles::record(scratch / "unpacked");
        static_cast<void>(install_update_files(scratch / "unpacked", *files, scratch / "app" / "orvane"));
    });
    // the program, its signature, assets/a.txt over the old one, assets/img/b.png, config_new.json;
    // the last killed before the install has said it is done
    for (int placed : {1, 3, 5}) {
        SCOPED_TRACE(placed);
        InstallFixture f;
        lay_out_update(f.unpacked);
        const auto before = snapshot(f.app);
        const pid_t child = fresh_process::start_child(STDOUT_FILENO, STDERR_FILENO,
                                                       {std::string(kScratchOfChild) + "=" + f.scratch.path().string(),
                                                        std::string(kPlacedBeforeKill) + "=" + std::to_string(placed)});
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that ended in any other way fails here, for example when the install placed
        // fewer files than the count or stopped with an error.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // Makes sure that the kill left something to undo; otherwise the comparison after the
        // recovery would prove nothing.
        ASSERT_NE(snapshot(f.app), before);

        // a staging folder an install in another window still holds is left to it
        const fs::path running_install = f.app / ".orvane-update-running";
        put_file(running_install / "0", "staged");
        // flock locks belong to the open file, not to the process, so an attempt through a second
        // open conflicts even within this process, as it would between two windows. The descriptor
        // holds the lock until the end of the round.
        const orvane::UniqueFd held(::open(running_install.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
        recover_interrupted_installs(f.app);
        auto after = snapshot(f.app);
        // erase() returns how many keys it removed, so these two lines both require the held
        // folder to be intact and take it out of the comparison. Anything left by the killed
        // install, its own staging folder included, would then show up as a difference from
        // before.
        EXPECT_EQ(after.erase(".orvane-update-running"), 1u);
        EXPECT_EQ(after.erase(".orvane-update-running/0"), 1u);
        EXPECT_EQ(after, before);
    }
}
