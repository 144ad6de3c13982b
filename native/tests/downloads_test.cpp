/*
 * Checks how a download gets its name, its folder and its file. The naming and folder rules are
 * tried as plain functions over tables, then save_as_new_file runs in scratch folders against
 * taken names, odd names, links, parallel saves and leftover partial files. The last test sends
 * the whole command from a child process with a home folder of its own, and reads what it reports
 * through a pipe.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "commands/downloads.h"
#include "common/unique_fd.h"
#include "fresh_process.h"
#include "page_call.h"
#include "paths/base_dirs.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;
namespace cmd = orvane::commands;
using orvane::UniqueFd;

// Lists hidden entries too, so comparing the whole set also reveals a partial file left behind. A
// set makes the order of the listing irrelevant.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The number 0 means the plain name. ".tar.gz" and ".ovcomp.json" move as one extension, while
// "Vue 1.0.zip" splits only before ".zip". A leading dot does not start an extension: ".hidden"
// becomes ".hidden (1)", but ".config.json" becomes ".config (1).json".
TEST(Downloads, ANumberGoesBeforeTheExtension) {
    const struct {
        const char* name;
        int n;
        const char* numbered;
    } cases[] = {
        {"demo.zip", 0, "demo.zip"},
        {"demo.zip", 1, "demo (1).zip"},
        {"demo.zip", 12, "demo (12).zip"},
        {"site.tar.gz", 2, "site (2).tar.gz"},
        {"按钮-7.ovcomp.json", 1, "按钮-7 (1).ovcomp.json"},
        {"Vue 1.0.zip", 1, "Vue 1.0 (1).zip"},
        {"README", 3, "README (3)"},
        {".hidden", 1, ".hidden (1)"},
        {".config.json", 1, ".config (1).json"},
    };
    for (const auto& c : cases) EXPECT_EQ(cmd::numbered_name(c.name, c.n), c.numbered) << c.name;
}

// All leading dots go, so "..bash_login" is saved as "bash_login"; when nothing is left the name
// is "download". Dots further in stay.
TEST(Downloads, ADownloadIsNeverAHiddenFile) {
    const struct {
        const char* given;
        const char* saved;
    } cases[] = {
        {"demo.zip", "demo.zip"}, {".profile", "profile"}, {"..bash_login", "bash_login"},
        {"...", "download"},      {"", "download"},        {"a.b", "a.b"},
    };
    for (const auto& c : cases) EXPECT_EQ(cmd::download_name(c.given), c.saved) << c.given;
}

TEST(Downloads, TheFolderIsTheConfiguredOneElseDownloadsElseHome) {
    ScratchDir home;
    const fs::path chosen = home / "Stuff";
    // The configured folder is returned although it was never created. An empty configured path,
    // two lines below, counts as none.
    EXPECT_EQ(orvane::paths::download_folder_of(chosen, home.path()), chosen);
    EXPECT_EQ(orvane::paths::download_folder_of(std::nullopt, home.path()), home.path());
    EXPECT_EQ(orvane::paths::download_folder_of(fs::path(), home.path()), home.path());
    // A plain file called "Downloads" must not be taken for the folder. It is removed afterwards
    // so that a real folder can take its name.
    write_file(home / "Downloads", "a file, not a folder");
    EXPECT_EQ(orvane::paths::download_folder_of(std::nullopt, home.path()), home.path());
    fs::remove(home / "Downloads");
    fs::create_directory(home / "Downloads");
    EXPECT_EQ(orvane::paths::download_folder_of(std::nullopt, home.path()), home / "Downloads");
}

// Whatever holds the name is left as it was and the file goes to the next free name.
TEST(Downloads, ANameTakenByAnythingIsLeftAloneAndTheNextFreeOneTaken) {
    ScratchDir folder;
    ScratchDir outside;
    write_file(outside / "kept.txt", "kept");
    // plant puts something at the wanted name before the save, and still_there checks afterwards
    // that it is unchanged.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> plant;
        std::function<void(const fs::path&)> still_there;
    } holders[] = {
        {"a file", [](const fs::path& at) { write_file(at, "older"); },
         [](const fs::path& at) { EXPECT_EQ(read_file(at), "older"); }},
        {"a link to a file elsewhere", [&](const fs::path& at) { fs::create_symlink(outside / "kept.txt", at); },
         [&](const fs::path& at) {
             // The link must still be a link, and the file it points to must keep its text, which
             // shows the save neither replaced the link nor wrote through it.
             EXPECT_TRUE(fs::is_symlink(at));
             EXPECT_EQ(read_file(outside / "kept.txt"), "kept");
         }},
        {"a link to nothing", [&](const fs::path& at) { fs::create_symlink(outside / "absent", at); },
         [&](const fs::path& at) {
             // A check that follows links would call this name free, since the target does not
             // exist. The target must still be absent afterwards, or the save created it through
             // the link.
             EXPECT_TRUE(fs::is_symlink(at));
             EXPECT_FALSE(fs::exists(outside / "absent"));
         }},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         [](const fs::path& at) { EXPECT_TRUE(fs::is_fifo(at)); }},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); },
         [](const fs::path& at) { EXPECT_TRUE(fs::is_directory(at)); }},
    };
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.what);
        // Each holder gets a folder of its own, so the next free name is "demo (1).zip" every
        // time.
        const fs::path in = folder / holder.what;
        fs::create_directory(in);
        holder.plant(in / "demo.zip");
        const auto saved = cmd::save_as_new_file(in, "demo.zip", "PK new");
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(*saved, in / "demo (1).zip");
        EXPECT_EQ(read_file(*saved), "PK new");
        holder.still_there(in / "demo.zip");
        EXPECT_EQ(names_in(in), (std::set<std::string>{"demo.zip", "demo (1).zip"}));
    }
}

TEST(Downloads, OnlyAPlainNameIsTaken) {
    ScratchDir folder;
    // The last name is given its length of 9, four letters, a NUL and ".zip"; as a C string it
    // would end at "demo".
    for (const std::string name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                   std::string("../escape.zip"), std::string("demo\0.zip", 9)}) {
        const auto saved = cmd::save_as_new_file(folder / "in", name, "x");
        ASSERT_FALSE(saved.ok()) << name;
        EXPECT_TRUE(saved.error().starts_with("不是单个文件名: ")) << saved.error();
    }
    // The name is checked before anything is made, so not even the folder exists. "../escape.zip"
    // would have landed beside it, which is why that place is looked at as well.
    EXPECT_FALSE(fs::exists(folder / "in"));
    EXPECT_FALSE(fs::exists(folder / "escape.zip"));
}

TEST(Downloads, AMissingFolderIsMadeAndALinkOnTheWayRefused) {
    ScratchDir base;
    // Neither "new" nor "Downloads" exists yet, so more than one level has to be created.
    const auto made = cmd::save_as_new_file(base / "new" / "Downloads", "a.zip", "a");
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(read_file(base / "new" / "Downloads" / "a.zip"), "a");

    // the command resolves the user's folder first; a link swapped in after that leads nowhere
    fs::create_directory(base / "elsewhere");
    fs::create_directory_symlink(base / "elsewhere", base / "swapped");
    EXPECT_FALSE(cmd::save_as_new_file(base / "swapped", "a.zip", "a").ok());
    EXPECT_TRUE(fs::is_empty(base / "elsewhere"));
}

TEST(Downloads, SavesAtOnceGetANameEachAndEveryFileIsWhole) {
    ScratchDir folder;
    constexpr int kSavers = 8;
    std::vector<std::string> contents;
    // Each saver has its own letter and its own length, from 200000 to 200007, so a file that is
    // mixed or cut short cannot equal any expected content.
    for (int i = 0; i < kSavers; ++i) contents.push_back(std::string(200000 + i, char('a' + i)));
    // Sized up front: each thread writes only its own element, so no lock is needed, and the
    // results are read after the joins.
    std::vector<std::optional<fs::path>> saved(kSavers);
    std::vector<std::thread> savers;
    for (int i = 0; i < kSavers; ++i)
        savers.emplace_back([&, i] {
            auto r = cmd::save_as_new_file(folder.path(), "demo.zip", contents[i]);
            if (r) saved[i] = *r;
        });
    for (auto& t : savers) t.join();
    std::set<fs::path> distinct;
    for (int i = 0; i < kSavers; ++i) {
        ASSERT_TRUE(saved[i]) << i;
        EXPECT_EQ(read_file(*saved[i]), contents[i]);
        distinct.insert(*saved[i]);
    }
    EXPECT_EQ(distinct.size(), size_t(kSavers));
    EXPECT_EQ(names_in(folder.path()).size(), size_t(kSavers)) << "no partial file stays";
}

// A save ended half-way leaves only a hidden partial file, never a file at the name; the next save
// of that name takes the partial files nobody writes any more, and leaves one still written.
TEST(Downloads, PartialFilesOfEndedSavesGoAndThoseStillWrittenStay) {
    ScratchDir folder;
    write_file(folder / ".demo.zip.Abandon1.part", "half");
    write_file(folder / ".demo.zip.Writing1.part", "still");
    // The lock marks this partial file as still being written. It belongs to this open descriptor,
    // so another open of the file meets it even within the same process, and closing writer would
    // release it; it must stay open until the save is done.
    const UniqueFd writer(::open((folder / ".demo.zip.Writing1.part").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(writer.get(), LOCK_EX), 0);
    const auto saved = cmd::save_as_new_file(folder.path(), "demo.zip", "whole");
    ASSERT_TRUE(saved.ok()) << saved.error();
    // The unlocked leftover is gone, the locked one stays, and the new save leaves no partial file
    // of its own.
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"demo.zip", ".demo.zip.Writing1.part"}));
}

// As the set-up leaves a machine: a home folder with no folder settings and no "Downloads".
TEST(Downloads, WithoutFolderSettingsTheFileLandsInTheHomeFolder) {
    // The child's part: it saves two files through the command and prints, for each, a status line
    // and then the answer text, which the parent searches for below.
    fresh_process::run_if_child([] {
        for (const char* name : {"demo.zip", ".profile"}) {
            const auto answer = page_call("save_blob_to_downloads", {{"blobData", "UEsFBg=="}, {"filename", name}});
            const std::string said = (answer.ok ? "saved\n" : "failed\n") + answer.text + "\n";
            std::fputs(said.c_str(), stdout);
        }
        // Output to a pipe is held in a buffer, so it is pushed out here and does not depend on
        // how the child ends.
        std::fflush(stdout);
    });
    ScratchDir home;
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // HOME is an empty folder and the config folder inside it is never created, so the child finds
    // neither folder settings nor "Downloads".
    const pid_t child = fresh_process::start_child(
        out[1], STDERR_FILENO, {"HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + (home / "config").string()});
    ::close(out[1]);
    // Reading stops at end of file, which comes only when no process holds the write end. That is
    // why the parent closes its own copy first.
    std::string said;
    char c;
    while (::read(out[0], &c, 1) == 1) said += c;
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    // ".profile" is expected as "profile", having lost its dot. The path is compared in its JSON
    // form, as the command answers it, and the content is the four bytes that "UEsFBg==" decodes
    // to.
    for (const fs::path& landed : {home / "demo.zip", home / "profile"}) {
        EXPECT_NE(said.find("saved\n" + nlohmann::json(landed.string()).dump() + "\n"), std::string::npos) << said;
        EXPECT_EQ(read_file(landed), std::string("PK\5\6"));
    }
    EXPECT_FALSE(fs::exists(home / ".profile"));
}

}  // namespace
