#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <set>
#include <thread>

#include "chosen_scratch.h"
#include "commands/pieced_save.h"
#include "ipc/dispatch.h"

// Saves of one project file as the page sends them: each pieced save writes a partial file of
// its own, a save overtaken by a later one fails instead of mixing into it, and the file is
// always one save whole.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::ipc::Answer;

Answer send(const std::string& command, const json& args) {
    std::promise<Answer> answer;
    EXPECT_TRUE(orvane::ipc::invoke_handler({command, args, nullptr, [&](Answer a) { answer.set_value(a); }}));
    return answer.get_future().get();
}

// A piece of a save: the first begins one and answers its id.
Answer piece(const fs::path& file, const std::string& content, bool last, const std::string& save_id = "") {
    json args{{"filePath", file.string()}, {"content", content}, {"first", save_id.empty()}, {"last", last}};
    if (!save_id.empty()) args["saveId"] = save_id;
    return send("save_project_file_piece", args);
}

std::string id_of(const Answer& first) { return json::parse(first.text).get<std::string>(); }

// The file as another program leaves it, then opened in this window: its saves may replace it.
void opened(const fs::path& file, const std::string& content) {
    write_file(file, content);
    ASSERT_TRUE(send("read_project_file", {{"filePath", file.string()}}).ok);
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A later piece that carries its place in the save.
Answer numbered(const fs::path& file, const std::string& content, bool last, const std::string& save_id,
                std::uint32_t index) {
    return send("save_project_file_piece", {{"filePath", file.string()},
                                            {"content", content},
                                            {"first", false},
                                            {"last", last},
                                            {"saveId", save_id},
                                            {"index", index}});
}

const std::string kOvertaken = "保存文件失败: 此文件的另一次保存已经开始，这次保存没有写完";

TEST(PiecedSave, ASaveOvertakenByAnotherOfTheSameFileFailsAndTheFileIsTheOtherWhole) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    write_file(file, "old");
    struct Case {
        const char* overtaking;
        std::string written;
        std::function<void()> save;
    };
    const std::vector<Case> cases = {
        {"a pieced save", "B1B2",
         [&] {
             const Answer b = piece(file, "B1", false);
             ASSERT_TRUE(b.ok) << b.text;
             ASSERT_TRUE(piece(file, "B2", true, id_of(b)).ok);
         }},
        {"a whole save", "whole B", [&] {
             ASSERT_TRUE(send("save_project_file", {{"filePath", file.string()}, {"content", "whole B"}}).ok);
         }}};
    for (const Case& c : cases) {
        const Answer a = piece(file, "A1", false);
        ASSERT_TRUE(a.ok) << a.text;
        c.save();
        for (bool last : {false, true}) {
            const Answer late = piece(file, "A2", last, id_of(a));
            EXPECT_FALSE(late.ok) << c.overtaking;
            EXPECT_EQ(late.text, kOvertaken) << c.overtaking;
        }
        EXPECT_EQ(read_file(file), c.written) << c.overtaking;
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.ovproject"}) << c.overtaking;
    }
}

// Two windows that name one file by different roads (a link to it, a folder link on the way, the
// file itself) still take turns: the later save overtakes the earlier, whose file stays a link.
TEST(PiecedSave, SavesThatNameOneFileByDifferentRoadsTakeTurns) {
    ChosenScratchDir dir;
    const fs::path file = dir / "real" / "p.ovproject";
    write_file(file, "old");
    fs::create_symlink(file, dir / "link.ovproject");
    fs::create_directory_symlink(dir / "real", dir / "folder");
    for (const fs::path& other : {dir / "link.ovproject", dir / "folder" / "p.ovproject"}) {
        SCOPED_TRACE(other.string());
        const Answer a = piece(file, "A1", false);
        ASSERT_TRUE(a.ok) << a.text;
        const Answer b = piece(other, "B1", false);
        ASSERT_TRUE(b.ok) << b.text;
        const Answer late = piece(file, "A2", true, id_of(a));
        EXPECT_EQ(late.text, kOvertaken);
        ASSERT_TRUE(piece(other, "B2", true, id_of(b)).ok);
        EXPECT_EQ(read_file(file), "B1B2");
        EXPECT_TRUE(fs::is_symlink(dir / "link.ovproject"));
        EXPECT_EQ(names_in(dir / "real"), std::set<std::string>{"p.ovproject"});
    }
}

// Two callers at once, each saving its own text in many pieces: every save either lands whole or
// fails as overtaken, and the file holds the text of one of them.
TEST(PiecedSave, SavesOfOneFileAtOnceNeverMix) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    constexpr int kPieces = 40;
    auto save = [&](char mark) {
        const Answer first = piece(file, std::string(1, mark), false);
        if (!first.ok) return first;
        Answer last = first;
        for (int n = 1; n <= kPieces && last.ok; ++n)
            last = piece(file, std::string(1, mark), n == kPieces, id_of(first));
        return last;
    };
    for (int round = 0; round < 20; ++round) {
        auto a = std::async(std::launch::async, save, 'a');
        auto b = std::async(std::launch::async, save, 'b');
        const Answer answers[] = {a.get(), b.get()};
        for (const Answer& answer : answers)
            if (!answer.ok) EXPECT_EQ(answer.text, kOvertaken);
        ASSERT_TRUE(answers[0].ok || answers[1].ok);
        const std::string text = read_file(file);
        EXPECT_TRUE(text == std::string(kPieces + 1, 'a') || text == std::string(kPieces + 1, 'b')) << text;
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.ovproject"});
    }
}

// What an interrupted save of the program left goes when the project is read or saved; a save
// still under way (its partial file locked, as another program window's is), other files'
// leftovers and a user's own look-alike names stay.
TEST(PiecedSave, LeftoverPartialFilesGoWhenTheProjectIsReadOrSaved) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    const std::set<std::string> kept{".p.ovproject.partial", ".p.ovproject.in-fl1ght.partial",
                                     ".q.ovproject.a1B2c3D4.partial", ".p.ovproject.a1B2c3D4.tmpx", "p.ovproject"};
    const std::vector<std::function<Answer()>> opens_and_saves = {
        [&] {
            return send("read_project_file", {{"filePath", file.string()}});
        },
        [&] {
            return send("read_binary_file", {{"filePath", file.string()}});
        },
        [&] {
            return send("save_project_file", {{"filePath", file.string()}, {"content", "{}"}});
        },
        [&] { return piece(file, "{}", true); }};
    for (const auto& touch : opens_and_saves) {
        // made once: rewritten by another program, the project would not be this window's to save over
        for (const std::string& name : kept)
            if (!fs::exists(dir / name)) write_file(dir / name, "{}");
        for (const char* stale : {".p.ovproject.a1B2c3D4.partial", ".p.ovproject.ZZZZ9999.partial"})
            write_file(dir / stale, "half a project");
        write_file(dir / ".p.ovproject.busy1234.partial", "another window's save");
        const int busy = ::open((dir / ".p.ovproject.busy1234.partial").c_str(), O_RDONLY);
        ASSERT_EQ(::flock(busy, LOCK_EX), 0);
        const Answer answer = touch();
        ::close(busy);
        ASSERT_TRUE(answer.ok) << answer.text;
        std::set<std::string> expected = kept;
        expected.insert(".p.ovproject.busy1234.partial");
        EXPECT_EQ(names_in(dir.path()), expected);
        fs::remove(dir / ".p.ovproject.busy1234.partial");
    }
}

// Saves begun and never finished (a page reloaded half-way) do not pile up: past a stated number
// under way the one begun first gives way, its partial file goes, and its later pieces fail.
TEST(PiecedSave, UnfinishedSavesGiveWayOnceManyAreUnderWay) {
    ChosenScratchDir dir;
    std::vector<std::string> ids;
    for (int n = 0; n < 40; ++n) {
        const Answer begun = piece(dir / (std::to_string(n) + ".ovproject"), "x", false);
        ASSERT_TRUE(begun.ok) << begun.text;
        ids.push_back(id_of(begun));
    }
    const std::size_t partials = names_in(dir.path()).size();
    EXPECT_GT(partials, 0u);
    EXPECT_LT(partials, 40u);
    EXPECT_EQ(piece(dir / "0.ovproject", "y", true, ids.front()).text, kOvertaken);
    const Answer newest = piece(dir / "39.ovproject", "y", true, ids.back());
    EXPECT_TRUE(newest.ok) << newest.text;
    EXPECT_EQ(read_file(dir / "39.ovproject"), "xy");
}

TEST(PiecedSave, ANulInTheFileNameIsRefusedNotCut) {
    ChosenScratchDir dir;
    const std::string cut = (dir / "p.ovproject").string();
    const std::string with_nul = cut + std::string("\0.txt", 5);
    const Answer answers[] = {send("save_project_file", {{"filePath", with_nul}, {"content", "x"}}),
                              piece(with_nul, "x", true)};
    for (const Answer& answer : answers) {
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.text, "保存文件失败: file name contained an unexpected NUL byte");
    }
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// Pieces sent without waiting for each other's answers are read in any order: each is written in
// its place, and a save whose pieces do not make one whole sequence fails and leaves the file be.
TEST(PiecedSave, NumberedPiecesAreWrittenInTheirOrderWhateverOrderTheyComeIn) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    const std::string kOutOfOrder = "保存文件失败: 文件片段的次序有误，这次保存没有写完";
    struct Case {
        const char* what;
        std::vector<std::uint32_t> middle;  // the middle pieces' indexes, in the order they are sent
        std::uint32_t last;
        std::string written;  // the file afterwards
    };
    const std::vector<Case> cases = {
        {"in order", {1, 2, 3}, 4, "P0P1P2P3P4"},
        {"backwards", {3, 2, 1}, 4, "P0P1P2P3P4"},
        {"shuffled", {2, 5, 1, 4, 3}, 6, "P0P1P2P3P4P5P6"},
        {"one given twice", {1, 1}, 2, "old"},
        {"one missing", {1, 3}, 4, "old"},
        {"the last before another", {2}, 3, "old"},
        {"one far ahead", {1000}, 1001, "old"},
    };
    for (const Case& c : cases) {
        opened(file, "old");
        const Answer first = piece(file, "P0", false);
        ASSERT_TRUE(first.ok) << first.text;
        const std::string id = id_of(first);
        bool refused = false;
        for (std::uint32_t index : c.middle) {
            const Answer a = numbered(file, "P" + std::to_string(index), false, id, index);
            if (!a.ok && !refused) EXPECT_EQ(a.text, kOutOfOrder) << c.what;
            refused = refused || !a.ok;
        }
        const Answer last = numbered(file, "P" + std::to_string(c.last), true, id, c.last);
        EXPECT_EQ(last.ok, c.written != "old") << c.what << ": " << last.text;
        if (!refused && !last.ok) EXPECT_EQ(last.text, kOutOfOrder) << c.what;
        EXPECT_EQ(read_file(file), c.written) << c.what;
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.ovproject"}) << c.what;
    }
}

// The page's way: the middle pieces all sent at once, read on several workers together.
TEST(PiecedSave, PiecesSentTogetherMakeTheFileWhole) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    const Answer first = piece(file, "0,", false);
    ASSERT_TRUE(first.ok) << first.text;
    const std::string id = id_of(first);
    std::string wanted = "0,";
    std::vector<std::future<Answer>> answers;
    for (std::uint32_t index = 1; index < 60; ++index) {
        wanted += std::to_string(index) + ",";
        answers.push_back(std::async(
            std::launch::async, [&, index] { return numbered(file, std::to_string(index) + ",", false, id, index); }));
    }
    for (std::future<Answer>& answer : answers) EXPECT_TRUE(answer.get().ok);
    ASSERT_TRUE(numbered(file, "end", true, id, 60).ok);
    EXPECT_EQ(read_file(file), wanted + "end");
}

Answer abandon(const json& args) { return send("abandon_project_file_save", args); }

// A save the page ends early takes its partial file away, and only its own: a later save of the
// file, a save of another file and a partial file the program did not make stay. A call the page
// sends wrongly is refused before anything is touched.
TEST(PiecedSave, ASaveThePageEndsEarlyTakesOnlyItsOwnPartialFileAway) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    const fs::path other = dir / "q.ovproject";
    const std::string look_alike = ".p.ovproject.partial";
    const std::string nul = file.string() + std::string("\0.txt", 5);
    struct Case {
        const char* what;
        // the save to abandon, given the ids of the save of p (earlier, later) and of q
        std::function<json(const std::string&, const std::string&, const std::string&)> args;
        std::string answer;  // empty: null
        bool later_save_stays;
    };
    const std::vector<Case> cases = {
        {"the save under way",
         [&](auto&, auto& later, auto&) {
             return json{{"filePath", file.string()}, {"saveId", later}};
         },
         "", false},
        {"a save overtaken by the one under way",
         [&](auto& earlier, auto&, auto&) {
             return json{{"filePath", file.string()}, {"saveId", earlier}};
         },
         "", true},
        {"another file's save named with this file",
         [&](auto&, auto&, auto& of_q) {
             return json{{"filePath", file.string()}, {"saveId", of_q}};
         },
         "", true},
        {"an id of no save",
         [&](auto&, auto&, auto&) {
             return json{{"filePath", file.string()}, {"saveId", "x"}};
         },
         "", true},
        {"a NUL in the path",
         [&](auto&, auto& later, auto&) {
             return json{{"filePath", nul}, {"saveId", later}};
         },
         "保存文件失败: file name contained an unexpected NUL byte", true},
        {"a file the user did not choose",
         [&](auto&, auto& later, auto&) {
             return json{{"filePath", "/etc/passwd"}, {"saveId", later}};
         },
         "保存文件失败: 拒绝写入未在文件对话框中选择的位置: /etc/passwd", true},
        {"the save under way, its file named through a link",
         [&](auto&, auto& later, auto&) {
             return json{{"filePath", (dir / "link.ovproject").string()}, {"saveId", later}};
         },
         "", false},
        {"a number for the path",
         [&](auto&, auto& later, auto&) {
             return json{{"filePath", 7}, {"saveId", later}};
         },
         "invalid args `filePath` for command `abandon_project_file_save`: invalid type: integer `7`, expected a "
         "string",
         true},
        {"a number for the id",
         [&](auto&, auto&, auto&) {
             return json{{"filePath", file.string()}, {"saveId", 7}};
         },
         "invalid args `saveId` for command `abandon_project_file_save`: invalid type: integer `7`, expected a string",
         true},
        {"no id",
         [&](auto&, auto&, auto&) {
             return json{{"filePath", file.string()}};
         },
         "invalid args `saveId` for command `abandon_project_file_save`: command abandon_project_file_save missing "
         "required key saveId",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened(file, "old");
        write_file(dir / look_alike, "the user's own");
        fs::remove(dir / "link.ovproject");
        fs::create_symlink(file, dir / "link.ovproject");
        const Answer earlier = piece(file, "A", false);
        const Answer later = piece(file, "B", false);
        const Answer of_q = piece(other, "Q", false);
        ASSERT_TRUE(earlier.ok && later.ok && of_q.ok);
        const Answer a = abandon(c.args(id_of(earlier), id_of(later), id_of(of_q)));
        EXPECT_EQ(a.ok, c.answer.empty()) << a.text;
        EXPECT_EQ(a.text, c.answer.empty() ? "null" : c.answer);
        // a partial file of each save under way (the earlier gave way to the later), besides the user's own
        std::size_t partials = 0;
        for (const std::string& name : names_in(dir.path()))
            partials += name.ends_with(".partial") && name != look_alike;
        EXPECT_EQ(partials, c.later_save_stays ? 2u : 1u);
        EXPECT_TRUE(fs::exists(dir / look_alike));
        const Answer ended = piece(file, "b", true, id_of(later));
        EXPECT_EQ(ended.ok, c.later_save_stays) << ended.text;
        EXPECT_EQ(read_file(file), c.later_save_stays ? "Bb" : "old");
        ASSERT_TRUE(piece(other, "q", true, id_of(of_q)).ok);
        EXPECT_EQ(names_in(dir.path()),
                  (std::set<std::string>{look_alike, "link.ovproject", "p.ovproject", "q.ovproject"}));
    }
}

// The page's last piece and its abandon of the same save may cross: one of them wins, the file
// holds the old text or the whole new one, and no partial file is left.
TEST(PiecedSave, AnAbandonCrossingTheLastPieceLeavesTheFileWholeAndNoPartial) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        opened(file, "old");
        const Answer first = piece(file, "A", false);
        ASSERT_TRUE(first.ok);
        auto last = std::async(std::launch::async, [&] { return piece(file, "a", true, id_of(first)); });
        const Answer abandoned = abandon(json{{"filePath", file.string()}, {"saveId", id_of(first)}});
        const Answer ended = last.get();
        EXPECT_TRUE(abandoned.ok) << abandoned.text;
        const std::string now = read_file(file);
        EXPECT_TRUE(now == (ended.ok ? "Aa" : "old")) << now << " " << ended.text;
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"p.ovproject"}));
    }
}

// An abandon opens nothing at the path it names, so a FIFO standing there neither holds it up nor
// is touched; two abandons of one save at once both answer, and the save's partial file goes once.
TEST(PiecedSave, AnAbandonLeavesWhatStandsAtThePathAndTwoAtOnceBothAnswer) {
    ChosenScratchDir dir;
    const fs::path fifo = dir / "f.ovproject";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Answer of_fifo = piece(fifo, "A", false);
    ASSERT_TRUE(of_fifo.ok) << of_fifo.text;
    const Answer abandoned = abandon(json{{"filePath", fifo.string()}, {"saveId", id_of(of_fifo)}});
    EXPECT_TRUE(abandoned.ok) << abandoned.text;
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"f.ovproject"}));

    const fs::path file = dir / "p.ovproject";
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        write_file(file, "old");
        const Answer first = piece(file, "A", false);
        ASSERT_TRUE(first.ok);
        const json args{{"filePath", file.string()}, {"saveId", id_of(first)}};
        auto other = std::async(std::launch::async, [&] { return abandon(args); });
        const Answer mine = abandon(args);
        EXPECT_TRUE(mine.ok && other.get().ok);
        EXPECT_EQ(read_file(file), "old");
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"f.ovproject", "p.ovproject"}));
    }
}

// At the program's end the saves still under way go, each with its partial file; the files keep
// what they held.
TEST(PiecedSave, TheProgramsEndTakesTheSavesUnderWayAway) {
    ChosenScratchDir dir;
    write_file(dir / "p.ovproject", "old");
    const Answer p = piece(dir / "p.ovproject", "A", false);
    const Answer q = piece(dir / "sub" / "q.ovproject", "B", false);
    ASSERT_TRUE(p.ok && q.ok);
    orvane::commands::end_pieced_saves();
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"p.ovproject", "sub"}));
    EXPECT_TRUE(names_in(dir / "sub").empty());
    EXPECT_EQ(read_file(dir / "p.ovproject"), "old");
    EXPECT_EQ(piece(dir / "p.ovproject", "a", true, id_of(p)).text, kOvertaken);
}

}  // namespace
