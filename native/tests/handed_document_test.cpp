#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "chosen_scratch.h"
#include "commands/document_spans.h"
#include "commands/handed_document.h"
#include "page_call.h"

namespace {

namespace cmd = orvane::commands;
using nlohmann::json;

const std::regex kAddress("/\\.handed-document/[0-9a-f]{32}");

TEST(HandedDocument, IsTakenOnceAtItsOwnAddressAndNoOther) {
    const std::string path = cmd::hand_over_document("{\"a\":1}").value();
    EXPECT_TRUE(std::regex_match(path, kAddress)) << path;
    // guesses (another token, a cut one, one with more after it, a query) neither get it nor use it up
    std::string other = path;
    other.back() = other.back() == '0' ? '1' : '0';
    for (const std::string& guess : {other, path.substr(0, path.size() - 1), path + "0", path + "?x", std::string()})
        EXPECT_EQ(cmd::take_handed_document(guess), nullptr) << guess;
    const auto text = cmd::take_handed_document(path);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, "{\"a\":1}");
    EXPECT_EQ(cmd::take_handed_document(path), nullptr);
}

TEST(HandedDocument, EachHandOverLetsGoOfTheOneBeforeAndLastsItsLifetime) {
    const std::string first = cmd::hand_over_document("1").value();
    const std::string second = cmd::hand_over_document("2").value();
    EXPECT_NE(first, second);
    EXPECT_EQ(cmd::take_handed_document(first), nullptr);
    EXPECT_EQ(*cmd::take_handed_document(second), "2");
    const std::string late = cmd::hand_over_document("3").value();
    const auto after = std::chrono::steady_clock::now() + cmd::kHandedDocumentLifetime + std::chrono::seconds(1);
    EXPECT_EQ(cmd::take_handed_document(late, after), nullptr);
    // a take past the lifetime used it up as well
    EXPECT_EQ(cmd::take_handed_document(late), nullptr);
}

TEST(HandedDocument, TwoTakesAtOnceGetItOnce) {
    for (int round = 0; round < 50; ++round) {
        const std::string path = cmd::hand_over_document(std::string(1000, 'x')).value();
        std::atomic<int> got{0};
        std::vector<std::thread> takers;
        for (int i = 0; i < 4; ++i)
            takers.emplace_back([&] {
                if (cmd::take_handed_document(path)) ++got;
            });
        for (auto& t : takers) t.join();
        EXPECT_EQ(got.load(), 1);
    }
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A JSON file is handed over, less its byte order mark; anything else is answered as without the
// address, and the argument must be a flag.
TEST(HandedDocument, AProjectReadByAddressHandsOverOnlyAJsonText) {
    ChosenScratchDir scratch;
    const std::string file = (scratch / "p.ovproject").string();
    const auto read = [&](const std::string& bytes, json by_address = true) {
        write_file(file, bytes);
        return page_call("read_project_document", {{"filePath", file}, {"byAddress", by_address}});
    };
    for (const std::string bytes : {"{\"canvasList\":[],\"名\":\"值\"}", "\xEF\xBB\xBF[1, 2]"}) {
        const auto a = read(bytes);
        ASSERT_TRUE(a.ok) << a.text;
        const json answer = json::parse(a.text);
        // where the windows stand, when there is a list of them
        if (bytes.starts_with("{")) {
            EXPECT_EQ(answer.at("canvasList"), json::array({14, 16})) << a.text;
            EXPECT_EQ(answer.at("canvases"), json::array()) << a.text;
        }
        ASSERT_EQ(answer.size(), bytes.starts_with("{") ? 3u : 1u) << a.text;
        const std::string path = answer.at("address");
        EXPECT_TRUE(std::regex_match(path, kAddress)) << path;
        EXPECT_EQ(*cmd::take_handed_document(path), bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
    }
    EXPECT_EQ(read("not json").text, (json{{"content", "not json"}}).dump());
    EXPECT_EQ(read("{\"a\":\"\xC0\xAF\"}").text, "读取文件失败: stream did not contain valid UTF-8");
    EXPECT_EQ(read("{\"a\":1}", false).text, R"({"document":{"a":1}})");
    EXPECT_EQ(read("{\"a\":1}", nullptr).text, R"({"document":{"a":1}})");
    for (const json wrong : {json("yes"), json(1), json::array()}) EXPECT_FALSE(read("{}", wrong).ok) << wrong;
}

}  // namespace

namespace orvane_spans_test {

namespace cmd = orvane::commands;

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
    const auto empty = cmd::array_member_spans(R"({"canvasList": [ ], "x": 1})", "canvasList");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.empty());
    EXPECT_EQ(empty->array, (std::pair<std::size_t, std::size_t>{15, 18}));
}

// Where a parse of the spans might differ from a parse of the whole, nothing is given.
TEST(DocumentSpans, NothingWhereThePageMustParseTheWhole) {
    for (const std::string text : {R"([{"canvasList": []}])", R"({"canvasList": {}})", R"({"canvasList": 1})",
                                   R"({"other": []})", R"({"canvasList": [1], "canvasList": [2]})",
                                   R"({"canvasList": [1], "canvas\u004cist": [2]})", R"("canvasList")", "{}"}) {
        EXPECT_FALSE(cmd::array_member_spans(text, "canvasList")) << text;
    }
}

}  // namespace orvane_spans_test
