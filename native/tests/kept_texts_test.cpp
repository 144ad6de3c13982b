#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>

#include "chosen_scratch.h"
#include "commands/kept_texts.h"
#include "ipc/dispatch.h"

// Texts the page keeps with the host between saves: a save names them where it would carry them,
// and a save naming a text the host no longer holds fails whole, the file left as it was.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::ipc::Answer;
namespace cmd = orvane::commands;

Answer send(const std::string& command, const json& args) {
    std::promise<Answer> answer;
    EXPECT_TRUE(orvane::ipc::invoke_handler({command, args, nullptr, [&](Answer a) { answer.set_value(a); }}));
    return answer.get_future().get();
}

Answer keep(const std::string& id, const std::string& content, bool first) {
    return send("keep_project_text", {{"textId", id}, {"content", content}, {"first", first}});
}

// A save of `file` from `parts`, a call each: "text@id" carries the text and names the text kept
// under id after it, any other part is carried whole.
Answer save(const fs::path& file, const std::vector<std::string>& parts) {
    std::string save_id;
    Answer answer{false, ""};
    for (std::size_t at = 0; at < parts.size(); ++at) {
        json args{{"filePath", file.string()}, {"first", at == 0}, {"last", at + 1 == parts.size()}};
        if (at > 0) {
            args["saveId"] = save_id;
            args["index"] = at;
        }
        const std::size_t mark = parts[at].find('@');
        args["content"] = parts[at].substr(0, mark);
        if (mark != std::string::npos) args["keptText"] = parts[at].substr(mark + 1);
        answer = send("save_project_file_piece", args);
        if (!answer.ok) return answer;
        if (at == 0) save_id = json::parse(answer.text).get<std::string>();
    }
    return answer;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

const std::string kNotKept = "保存文件失败: 要写入的文本已不在内存中";

TEST(KeptTexts, ASaveWritesTheKeptTextsItNamesInTheirPlaces) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    ASSERT_TRUE(keep("w1", "[1,", true).ok);
    ASSERT_TRUE(keep("w1", "2]", false).ok);
    ASSERT_TRUE(keep("w2", "\"中文\"", true).ok);
    const Answer saved = save(file, {"{\"a\":@w1", ",\"b\":@w2", "@w1", "}"});
    ASSERT_TRUE(saved.ok) << saved.text;
    EXPECT_EQ(read_file(file), "{\"a\":[1,2],\"b\":\"中文\"[1,2]}");
    // begun afresh under its id, a text is the new one only; the last call may name one too
    ASSERT_TRUE(keep("w1", "[3]", true).ok);
    ASSERT_TRUE(save(file, {"", "x@w1"}).ok);
    EXPECT_EQ(read_file(file), "x[3]");
    ASSERT_TRUE(send("forget_project_texts", {{"textIds", {"w1", "w2", "never-kept"}}}).ok);
}

// Whatever way a named text is missing, the save fails and the file is the one saved before, with
// no partial file beside it; a later piece of a text not kept is refused too.
TEST(KeptTexts, ASaveNamingATextNotKeptFailsAndLeavesTheFile) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    write_file(file, "before");
    ASSERT_TRUE(keep("gone", "x", true).ok);
    ASSERT_TRUE(send("forget_project_texts", {{"textIds", {"gone"}}}).ok);
    for (const std::string& id : {"gone", "never"}) {
        SCOPED_TRACE(id);
        const Answer failed = save(file, {"{", "a@" + id, "}"});
        EXPECT_FALSE(failed.ok);
        EXPECT_EQ(failed.text, kNotKept);
        EXPECT_EQ(read_file(file), "before");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.ovproject"});
    }
    EXPECT_EQ(keep("gone", "more", false).text, "要写入的文本已不在内存中");
}

TEST(KeptTexts, IdsAndMembersOfTheWrongFormAreRefused) {
    ChosenScratchDir dir;
    const fs::path file = dir / "p.ovproject";
    for (const std::string& id :
         {std::string(), std::string("a/b"), std::string("a\0b", 3), std::string(".."), std::string(65, 'a')}) {
        const Answer refused = keep(id, "x", true);
        EXPECT_FALSE(refused.ok) << id;
        EXPECT_EQ(refused.text, "文本标识无效") << id;
    }
    EXPECT_TRUE(keep(std::string(64, 'a'), "x", true).ok);
    EXPECT_FALSE(send("keep_project_text", {{"textId", 7}, {"content", "x"}, {"first", true}}).ok);
    EXPECT_FALSE(send("keep_project_text", {{"textId", "t"}, {"content", {"x"}}, {"first", true}}).ok);
    EXPECT_FALSE(send("keep_project_text", {{"textId", "t"}, {"content", "x"}, {"first", "yes"}}).ok);
    EXPECT_FALSE(send("forget_project_texts", {{"textIds", "t"}}).ok);
    EXPECT_FALSE(send("forget_project_texts", {{"textIds", {1}}}).ok);
    EXPECT_FALSE(send("save_project_file_piece",
                      {{"filePath", file.string()}, {"content", ""}, {"first", true}, {"last", true}, {"keptText", 3}})
                     .ok);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(send("forget_project_texts", {{"textIds", {std::string(64, 'a')}}}).ok);
}

// Past the cap the text used longest ago gives way, not one a save named since; a text larger than
// the cap alone is refused, and none stays half kept.
TEST(KeptTexts, TheTextsUsedLongestAgoGiveWayPastTheCap) {
    // eight of them, each with what its id and bookkeeping cost, fill the cap
    const std::string eighth(cmd::kKeptTextBytesAtMost / 8 - cmd::kept_text_cost("capN", 0), 'x');
    for (int n = 0; n < 8; ++n) ASSERT_TRUE(keep("cap" + std::to_string(n), eighth, true).ok);
    ASSERT_NE(cmd::kept_text("cap0"), nullptr);
    ASSERT_TRUE(keep("cap8", eighth, true).ok);
    EXPECT_NE(cmd::kept_text("cap0"), nullptr);
    EXPECT_EQ(cmd::kept_text("cap1"), nullptr);
    EXPECT_LE(cmd::kept_text_bytes(), cmd::kKeptTextBytesAtMost);
    ASSERT_TRUE(keep("huge", eighth, true).ok);
    for (int n = 0; n < 8; ++n) {
        const Answer more = keep("huge", eighth, false);
        if (!more.ok) {
            EXPECT_EQ(more.text, "文本超出了可以保留的大小");
            break;
        }
    }
    EXPECT_EQ(cmd::kept_text("huge"), nullptr);
    EXPECT_LE(cmd::kept_text_bytes(), cmd::kKeptTextBytesAtMost);
    std::vector<std::string> all;
    for (int n = 0; n <= 8; ++n) all.push_back("cap" + std::to_string(n));
    cmd::forget_texts(all);
}

// Two callers at once: while one begins the text afresh and adds to it again and again, each save
// naming it holds the text as it stood at one moment, never a mix or a torn part.
TEST(KeptTexts, SavesNamingATextThatChangesMeanwhileHoldItAsItStoodOnce) {
    ChosenScratchDir dir;
    const std::string a(1 << 16, 'a');
    const std::string b(1 << 16, 'b');
    ASSERT_TRUE(keep("race", a, true).ok);
    std::atomic<bool> saving = true;
    std::thread keeper([&] {
        for (int n = 0; saving; ++n) {
            const std::string& piece = n % 2 ? a : b;
            ASSERT_TRUE(keep("race", piece, true).ok);
            ASSERT_TRUE(keep("race", piece, false).ok);
        }
    });
    const std::set<std::string> whole{"<" + a + ">", "<" + a + a + ">", "<" + b + ">", "<" + b + b + ">"};
    for (int n = 0; n < 50; ++n) {
        const fs::path file = dir / ("p" + std::to_string(n % 4) + ".ovproject");
        const Answer saved = save(file, {"<@race", ">"});
        ASSERT_TRUE(saved.ok) << saved.text;
        EXPECT_TRUE(whole.contains(read_file(file))) << read_file(file).size();
    }
    saving = false;
    keeper.join();
    cmd::forget_texts({"race"});
}

// Where a save naming a kept text lands is checked as for any save: through a link to the file
// the file is replaced and the link stays; a name a hard link shares with a file outside what the
// user chose gets a file of its own; a name holding a NUL is refused, not cut.
TEST(KeptTexts, ASaveNamingAKeptTextLandsWhereAnySaveWould) {
    ChosenScratchDir dir;
    ScratchDir outside;
    ASSERT_TRUE(keep("place", "[1]", true).ok);
    const fs::path file = dir / "p.ovproject";
    write_file(file, "old");
    fs::create_symlink(file, dir / "link.ovproject");
    ASSERT_TRUE(save(dir / "link.ovproject", {"a@place"}).ok);
    EXPECT_EQ(read_file(file), "a[1]");
    EXPECT_TRUE(fs::is_symlink(dir / "link.ovproject"));
    write_file(outside / "theirs.txt", "theirs");
    fs::create_hard_link(outside / "theirs.txt", dir / "hard.ovproject");
    ASSERT_TRUE(save(dir / "hard.ovproject", {"b@place"}).ok);
    EXPECT_EQ(read_file(dir / "hard.ovproject"), "b[1]");
    EXPECT_EQ(read_file(outside / "theirs.txt"), "theirs");
    const std::string nul = (dir / "cut").string() + std::string("\0.ovproject", 11);
    EXPECT_FALSE(save(nul, {"c@place"}).ok);
    EXPECT_FALSE(fs::exists(dir / "cut"));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"p.ovproject", "link.ovproject", "hard.ovproject"}));
    cmd::forget_texts({"place"});
}

// A save that took a text keeps what it took while the page adds to it or begins it afresh.
TEST(KeptTexts, ATextTakenByASaveStandsWhileItsIdChanges) {
    ASSERT_TRUE(keep("held", "abc", true).ok);
    const std::shared_ptr<const std::string> taken = cmd::kept_text("held");
    ASSERT_TRUE(keep("held", "def", false).ok);
    ASSERT_TRUE(keep("held", "new", true).ok);
    EXPECT_EQ(*taken, "abc");
    EXPECT_EQ(*cmd::kept_text("held"), "new");
    cmd::forget_texts({"held"});
}

// A page that keeps texts without end, empty ones among them, costs the host no more than the
// bounds: each text counts with its id and bookkeeping, and past kKeptTextsAtMost the text used
// longest ago gives way; a save naming it fails as for any text given way.
TEST(KeptTexts, ManyTextsCountWhatTheyCostAndAreBoundInNumber) {
    ChosenScratchDir dir;
    const std::size_t flood = cmd::kKeptTextsAtMost + 1000;
    std::vector<std::string> ids;
    for (std::size_t n = 0; n < flood; ++n) ids.push_back("flood-" + std::to_string(n));
    ASSERT_TRUE(keep(ids[0], "", true).ok);
    EXPECT_EQ(cmd::kept_text_bytes(), cmd::kept_text_cost(ids[0], 0));
    for (std::size_t n = 1; n < flood; ++n) ASSERT_TRUE(cmd::keep_text_piece(ids[n], "", true).ok()) << n;
    EXPECT_EQ(cmd::kept_text(ids[0]), nullptr);
    EXPECT_EQ(cmd::kept_text(ids[999]), nullptr);
    EXPECT_NE(cmd::kept_text(ids[1000]), nullptr);
    EXPECT_NE(cmd::kept_text(ids.back()), nullptr);
    std::size_t cost = 0;
    for (std::size_t n = 1000; n < flood; ++n) cost += cmd::kept_text_cost(ids[n], 0);
    EXPECT_EQ(cmd::kept_text_bytes(), cost);
    EXPECT_EQ(save(dir / "p.ovproject", {"{\"a\":@" + ids[0], "}"}).text, kNotKept);
    EXPECT_FALSE(fs::exists(dir / "p.ovproject"));
    EXPECT_TRUE(save(dir / "p.ovproject", {"{\"a\":@" + ids.back(), "}"}).ok);
    EXPECT_EQ(read_file(dir / "p.ovproject"), "{\"a\":}");
    cmd::forget_texts(ids);
    EXPECT_EQ(cmd::kept_text_bytes(), 0u);
}

}  // namespace
