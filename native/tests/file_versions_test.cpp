#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "chosen_scratch.h"
#include "common/unique_fd.h"
#include "ipc/dispatch.h"

// A save never replaces unseen what another program window or another program wrote to the file
// after this window last read or wrote it: it is refused, the file left as the other wrote it,
// until the user chooses to replace it.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::ipc::Answer;

const std::string kChanged = "保存文件失败: 文件在本窗口上次读取或保存之后已被其他窗口或程序改动，这次保存没有写入";

Answer send(const std::string& command, const json& args) {
    std::promise<Answer> answer;
    EXPECT_TRUE(orvane::ipc::invoke_handler({command, args, nullptr, [&](Answer a) { answer.set_value(a); }}));
    return answer.get_future().get();
}

Answer read_project(const fs::path& file) { return send("read_project_document", {{"filePath", file.string()}}); }

json with_overwrite(json args, bool overwrite) {
    if (overwrite) args["overwrite"] = true;
    return args;
}

Answer save_whole(const fs::path& file, const std::string& text, bool overwrite = false) {
    return send("save_project_file", with_overwrite({{"filePath", file.string()}, {"content", text}}, overwrite));
}

// The page's save of a project: a first piece and a last.
Answer save_pieced(const fs::path& file, const std::string& text, bool overwrite = false) {
    const Answer first = send(
        "save_project_file_piece",
        with_overwrite({{"filePath", file.string()}, {"content", text.substr(0, 1)}, {"first", true}, {"last", false}},
                       overwrite));
    if (!first.ok) return first;
    return send("save_project_file_piece", {{"filePath", file.string()},
                                            {"content", text.substr(1)},
                                            {"first", false},
                                            {"last", true},
                                            {"saveId", json::parse(first.text)}});
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Another program window's save: a new file renamed over the old one.
void renamed_over(const fs::path& file, const std::string& text) {
    const fs::path beside = file.parent_path() / ".other-window";
    write_file(beside, text);
    fs::rename(beside, file);
}

struct SecondWriter {
    const char* name;
    std::function<void(const fs::path&)> write;
    // what the file holds once the refused save is done
    std::string left;
};

const std::vector<SecondWriter>& second_writers() {
    static const std::vector<SecondWriter> writers = {
        {"another window's save of the same bytes", [](const fs::path& f) { renamed_over(f, "read"); }, "read"},
        {"another window's save", [](const fs::path& f) { renamed_over(f, "other window"); }, "other window"},
        {"another program writing in place", [](const fs::path& f) { std::ofstream(f) << "other program"; },
         "other program"},
        // same size, only its time moved: a write in place within the same clock tick looks so
        {"a write in place of the same size",
         [](const fs::path& f) {
             std::ofstream(f, std::ios::in | std::ios::out) << "READ";
             const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 123}};
             ::utimensat(AT_FDCWD, f.c_str(), times, 0);
         },
         "READ"},
        {"deleted, then made anew",
         [](const fs::path& f) {
             fs::remove(f);
             write_file(f, "made anew");
         },
         "made anew"}};
    return writers;
}

using Save = std::function<Answer(const fs::path&, const std::string&, bool)>;
const std::vector<std::pair<const char*, Save>> kSaves = {{"whole", save_whole}, {"pieced", save_pieced}};

TEST(FileVersions, ASaveAfterAnotherWriterIsRefusedUntilTheUserReplaces) {
    for (const auto& [how, save] : kSaves) {
        for (const SecondWriter& writer : second_writers()) {
            SCOPED_TRACE(std::string(how) + ", " + writer.name);
            ChosenScratchDir dir;
            const fs::path file = dir / "p.ovproject";
            write_file(file, "read");
            ASSERT_TRUE(read_project(file).ok);
            writer.write(file);

            const Answer refused = save(file, "mine", false);
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.text, kChanged);
            EXPECT_EQ(read_file(file), writer.left);
            EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.ovproject"});
            // asked again, still refused: nothing was noted by the refusal
            EXPECT_EQ(save(file, "mine", false).text, kChanged);

            // the user chose to replace it: written, and what was written is this window's now
            ASSERT_TRUE(save(file, "mine", true).ok);
            EXPECT_EQ(read_file(file), "mine");
            ASSERT_TRUE(save(file, "mine again", false).ok);
            EXPECT_EQ(read_file(file), "mine again");
        }
    }
}

// What this window wrote, or read back after, is what a later save is checked against.
TEST(FileVersions, SavesOfTheFileAsThisWindowLeftItGoThrough) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> before;
    };
    const std::vector<Case> cases = {
        {"never read nor written by this window", [](const fs::path&) {}},
        {"read by this window", [](const fs::path& f) { ASSERT_TRUE(read_project(f).ok); }},
        {"saved by this window", [](const fs::path& f) { ASSERT_TRUE(save_pieced(f, "saved", false).ok); }},
        {"changed elsewhere, then read again",
         [](const fs::path& f) {
             ASSERT_TRUE(read_project(f).ok);
             renamed_over(f, "other");
             ASSERT_TRUE(read_project(f).ok);
         }},
        // nothing is lost by making it again
        {"deleted since it was read",
         [](const fs::path& f) {
             ASSERT_TRUE(read_project(f).ok);
             fs::remove(f);
         }},
        {"written by this window as a text",
         [](const fs::path& f) {
             ASSERT_TRUE(send("write_text_file", {{"filePath", f.string()}, {"content", "text"}}).ok);
         }},
        {"exported over by this window",
         [](const fs::path& f) {
             ASSERT_TRUE(send("save_blob_to_file", {{"filePath", f.string()}, {"blobData", json::array({120})}}).ok);
         }},
        {"read by another command", [](const fs::path& f) {
             ASSERT_TRUE(send("read_project_file", {{"filePath", f.string()}}).ok);
         }}};
    for (const auto& [how, save] : kSaves) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(how) + ", " + c.name);
            ChosenScratchDir dir;
            const fs::path file = dir / "p.ovproject";
            write_file(file, "old");
            c.before(file);
            const Answer saved = save(file, "new", false);
            ASSERT_TRUE(saved.ok) << saved.text;
            EXPECT_EQ(read_file(file), "new");
        }
    }
}

// The file read through a link and saved through another road to it is one file to the check.
TEST(FileVersions, OneFileByDifferentRoadsIsOneRecord) {
    ChosenScratchDir dir;
    const fs::path file = dir / "real" / "p.ovproject";
    write_file(file, "old");
    fs::create_symlink(file, dir / "link.ovproject");
    fs::create_directory_symlink(dir / "real", dir / "folder");
    ASSERT_TRUE(read_project(dir / "link.ovproject").ok);
    ASSERT_TRUE(save_pieced(dir / "folder" / "p.ovproject", "mine", false).ok);
    renamed_over(file, "other");
    EXPECT_EQ(save_whole(dir / "link.ovproject", "late", false).text, kChanged);
    EXPECT_EQ(read_file(file), "other");
    EXPECT_TRUE(fs::is_symlink(dir / "link.ovproject"));
}

// A save that began before the other writer came, and lands after it, is refused at its last piece.
TEST(FileVersions, AChangeBetweenTheFirstPieceAndTheLastRefusesTheLast) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    write_file(file, "old");
    ASSERT_TRUE(read_project(file).ok);
    const Answer first = send("save_project_file_piece",
                              {{"filePath", file.string()}, {"content", "A"}, {"first", true}, {"last", false}});
    ASSERT_TRUE(first.ok) << first.text;
    renamed_over(file, "other window");
    const Answer last = send("save_project_file_piece", {{"filePath", file.string()},
                                                         {"content", "B"},
                                                         {"first", false},
                                                         {"last", true},
                                                         {"saveId", json::parse(first.text)}});
    EXPECT_EQ(last.text, kChanged);
    EXPECT_EQ(read_file(file), "other window");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.ovproject"});
}

bool blocked_on_lock(const struct stat& folder) {
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(folder.st_ino) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
    return false;
}

// Another program window between this save's check and its rename: it holds the folder's lock
// while it replaces the file, and this save, waiting for the lock, then finds the change.
TEST(FileVersions, TheCheckAndTheReplaceLeaveNoGapForAnotherWindow) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    write_file(file, "old");
    ASSERT_TRUE(read_project(file).ok);
    const orvane::UniqueFd other(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(::flock(other.get(), LOCK_EX), 0);
    std::future<Answer> save = std::async(std::launch::async, [&] { return save_whole(file, "late", false); });
    struct stat folder {};
    ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!blocked_on_lock(folder) && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
    ASSERT_TRUE(blocked_on_lock(folder));
    renamed_over(file, "other window");
    ::flock(other.get(), LOCK_UN);
    EXPECT_EQ(save.get().text, kChanged);
    EXPECT_EQ(read_file(file), "other window");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.ovproject"});
}

TEST(FileVersions, OverwriteOfAnotherTypeIsRefusedBeforeAnythingIsWritten) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    write_file(file, "old");
    ASSERT_TRUE(read_project(file).ok);
    renamed_over(file, "other");
    for (const json& value : {json("true"), json(1), json::array({true}), json::object()}) {
        SCOPED_TRACE(value.dump());
        const Answer whole =
            send("save_project_file", {{"filePath", file.string()}, {"content", "x"}, {"overwrite", value}});
        EXPECT_FALSE(whole.ok);
        EXPECT_NE(whole.text.find("overwrite"), std::string::npos) << whole.text;
        const Answer piece = send(
            "save_project_file_piece",
            {{"filePath", file.string()}, {"content", "x"}, {"first", true}, {"last", true}, {"overwrite", value}});
        EXPECT_NE(piece.text.find("overwrite"), std::string::npos) << piece.text;
        EXPECT_EQ(read_file(file), "other");
    }
    // null is no choice: the save is checked
    EXPECT_EQ(send("save_project_file", {{"filePath", file.string()}, {"content", "x"}, {"overwrite", nullptr}}).text,
              kChanged);
}

}  // namespace
