#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "chosen_scratch.h"
#include "commands/file_io.h"
#include "commands/pieced_save.h"
#include "commands/write_grants.h"
#include "commands/zip_extract.h"
#include "page_call.h"
#include "zip_fixture.h"

// What the page writes lands where the write rule looked: in the folder it checked, never through
// a link swapped in on the way after the check, nor into the other names of a hard-linked file.
namespace {

namespace fs = std::filesystem;
namespace cmd = orvane::commands;
using nlohmann::json;
using orvane::ipc::Answer;

std::size_t entries_in(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// A place the write rule answered, whose folder is then swapped for a link to a folder outside;
// every write of that place fails and leaves the outside folder as it was.
TEST(CheckedWrites, AFolderSwappedForALinkAfterTheCheckTakesNoWrite) {
    ChosenScratchDir chosen;
    ScratchDir outside;
    const std::string zip = make_zip({{"a.txt", "a"}});
    const struct {
        std::string name;
        std::string file;  // below the swapped folder
        std::function<orvane::Status(const fs::path&)> write;
    } cases[] = {
        {"an in-place write", "f.txt", [](const fs::path& p) { return cmd::write_whole_file(p, "x"); }},
        {"an atomic replace", "f.txt", [](const fs::path& p) { return cmd::replace_file_atomically(p, "x"); }},
        {"a whole project save", "p.ovproject", [](const fs::path& p) { return cmd::write_file_whole(p, "{}"); }},
        {"the missing folders of a file", "sub/deeper/f.txt", cmd::create_parent_folders},
        {"the first piece of a save", "p.ovproject",
         [](const fs::path& p) -> orvane::Status {
             const auto id = cmd::write_file_piece(p, "{}", true, true, std::nullopt, std::nullopt);
             if (!id) return orvane::fail(id.error());
             return nullptr;
         }},
        {"an archive unpacked there", "out",
         [&](const fs::path& p) { return cmd::extract_zip_archive((chosen / "a.zip").string(), p.string()); }},
    };
    write_file(chosen / "a.zip", zip);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(chosen / "dir");
        const auto place = cmd::check_page_write((chosen / "dir" / c.file).string());
        ASSERT_TRUE(place.ok()) << place.error();
        fs::rename(chosen / "dir", chosen / "was");
        fs::create_directory_symlink(outside.path(), chosen / "dir");
        const orvane::Status written = c.write(*place);
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(entries_in(outside.path()), 0u);
        fs::remove(chosen / "dir");
        fs::remove_all(chosen / "was");
    }
}

// A pieced save keeps the folder it began in: a link swapped in for it before the last piece
// takes nothing, and the file is made where the save began.
TEST(CheckedWrites, APiecedSaveEndsInTheFolderItBeganIn) {
    ChosenScratchDir chosen;
    ScratchDir outside;
    fs::create_directories(chosen / "dir");
    const auto place = cmd::check_page_write((chosen / "dir/p.ovproject").string());
    ASSERT_TRUE(place.ok()) << place.error();
    const auto id = cmd::write_file_piece(*place, "{", true, false, std::nullopt, std::nullopt);
    ASSERT_TRUE(id.ok()) << id.error();
    fs::rename(chosen / "dir", chosen / "was");
    fs::create_directory_symlink(outside.path(), chosen / "dir");
    ASSERT_TRUE(cmd::write_file_piece(*place, "}", false, true, *id, std::nullopt).ok());
    EXPECT_EQ(entries_in(outside.path()), 0u);
    EXPECT_EQ(read_file(chosen / "was/p.ovproject"), "{}");
}

// A file of two names, one of them outside what the user chose: an in-place write is refused, a
// replace gives the chosen name a file of its own; the outside name keeps its text either way.
// A FIFO takes no write and holds no thread, and a NUL is refused, not cut.
TEST(CheckedWrites, HardLinksFifosAndNulsTakeNoWriteOutside) {
    ChosenScratchDir chosen;
    ScratchDir outside;
    const fs::path original = outside / "original.txt";
    const fs::path linked = chosen / "linked.ovproject";
    const fs::path fifo = chosen / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string nul = (chosen / "cut.txt").string() + std::string("\0.ovproject", 11);
    const struct {
        std::string command;
        json args;
        std::string answer;  // empty: written
    } cases[] = {
        {"write_text_file",
         {{"filePath", linked.string()}, {"content", "x"}},
         "写入文件失败: 拒绝就地写入有多个名称（硬链接）的文件: " + linked.string()},
        {"save_project_file", {{"filePath", linked.string()}, {"content", "x"}}, ""},
        {"save_blob_to_file", {{"filePath", linked.string()}, {"blobData", json::array({120})}}, ""},
        {"save_project_file_piece",
         {{"filePath", linked.string()}, {"content", "x"}, {"first", true}, {"last", true}},
         ""},
        {"write_text_file",
         {{"filePath", fifo.string()}, {"content", "x"}},
         "写入文件失败: No such device or address (os error 6)"},
        {"write_text_file",
         {{"filePath", nul}, {"content", "x"}},
         "写入文件失败: file name contained an unexpected NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args["filePath"].get<std::string>());
        write_file(original, "theirs");
        fs::remove(linked);
        fs::create_hard_link(original, linked);
        // opened in this window as it stands now, so that its saves may replace it
        ASSERT_TRUE(page_call("read_project_file", {{"filePath", linked.string()}}).ok);
        const Answer a = page_call(c.command, c.args);
        EXPECT_EQ(a.ok, c.answer.empty()) << a.text;
        if (!c.answer.empty()) EXPECT_EQ(a.text, c.answer);
        EXPECT_EQ(read_file(original), "theirs");
    }
    EXPECT_FALSE(fs::exists(chosen / "cut.txt"));
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
