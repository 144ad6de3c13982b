#include <gtest/gtest.h>

#include <fstream>

#include "chosen_scratch.h"
#include "commands/document_spans.h"
#include "page_call.h"

namespace {

namespace cmd = orvane::commands;
using nlohmann::json;

// Each span cut from the text is the item, blanks around it, and the array's span is the array, in
// bytes past any character of several.
TEST(DocumentSpans, EachItemOfTheMemberIsFoundByItsBytes) {
    const std::string items[] = {
        "{\"id\":\"窗口😀\",\"c\":[1,{\"d\":\"]\\\"}\"}]}", " 2 ", "\"a,b\"", "[[]]", "null", "-1.5e3", "{}"};
    std::string text = "{ \"名\": \"é\", \"canvasList\" : [";
    std::vector<std::pair<std::size_t, std::size_t>> expected;
    for (std::size_t i = 0; i < std::size(items); ++i) {
        if (i) text += ",";
        const std::size_t from = text.size();
        text += (i ? "\n" : "") + items[i];
        expected.emplace_back(from, text.size());
    }
    text += "], \"after\": {\"canvasList\": 1}, \"n\": [\"canvasList\"]}";
    const auto spans = cmd::array_member_spans(text, "canvasList");
    ASSERT_TRUE(spans);
    EXPECT_EQ(spans->items, expected);
    EXPECT_EQ(spans->array, (std::pair<std::size_t, std::size_t>{text.find('['), text.find("], \"after\"") + 1}));
    // a key spelt with escapes is the same key
    EXPECT_TRUE(cmd::array_member_spans(R"({"canvas\u004cist": [1], "\u540d": 2})", "canvasList"));
    const auto empty = cmd::array_member_spans(R"({"canvasList": [ ], "x": 1})", "canvasList");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.empty());
    EXPECT_EQ(empty->array, (std::pair<std::size_t, std::size_t>{15, 18}));
}

// Where a parse of the spans might differ from a parse of the whole, nothing is given.
TEST(DocumentSpans, NothingWhereThePageMustParseTheWhole) {
    for (const std::string text :
         {R"([{"canvasList": []}])", R"({"canvasList": {}})", R"({"canvasList": 1})", R"({"other": []})",
          R"({"canvasList": [1], "canvasList": [2]})", R"({"canvasList": [1], "canvas\u004cist": [2]})",
          R"("canvasList")", "{}", R"({"canvasLis\t": [1]})"}) {
        EXPECT_FALSE(cmd::array_member_spans(text, "canvasList")) << text;
    }
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A JSON file with a list of windows comes as its text in ASCII beside where each window stands;
// any other file as without the flag, which must be a flag.
TEST(ProjectWindows, AReadInTurnsAnswersTheTextBesideWhereItsWindowsStand) {
    ChosenScratchDir scratch;
    const std::string file = (scratch / "p.ovproject").string();
    const auto read = [&](const std::string& bytes, json in_turns = true) {
        write_file(file, bytes);
        return page_call("read_project_document", {{"filePath", file}, {"inTurns", in_turns}});
    };
    const auto a = read("\xEF\xBB\xBF{\"canvasList\": [{\"name\": \"窗口😀\"}, 2], \"名\": 1}");
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_TRUE(a.text_beside);
    const std::string text = R"({"canvasList": [{"name": "\u7a97\u53e3\ud83d\ude00"}, 2], "\u540d": 1})";
    EXPECT_EQ(a.text, json({{"canvasList", {15, 56}}, {"canvases", {{16, 52}, {53, 55}}}}).dump() + "\ntext\n" + text);
    EXPECT_EQ(json::parse(text.substr(16, 36)), json({{"name", "窗口😀"}}));
    for (const std::string other : {"[1]", "{\"canvasList\": 1}", "{\"n\": 18446744073709551616}"}) {
        const auto plain = read(other);
        EXPECT_FALSE(plain.text_beside) << other;
        EXPECT_EQ(plain.text, read(other, false).text) << other;
        EXPECT_EQ(plain.text, read(other, nullptr).text) << other;
    }
    EXPECT_EQ(read("{\"a\":\"\xC0\xAF\"}").text, "读取文件失败: stream did not contain valid UTF-8");
    for (const json wrong : {json("yes"), json(1), json::array()}) EXPECT_FALSE(read("{}", wrong).ok) << wrong;
}

}  // namespace
