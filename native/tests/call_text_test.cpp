#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/call_text.h"

namespace {

using nlohmann::json;
using orvane::ipc::parse_call_text;

// Equal values of equal types all the way down (json's own == holds 1 and 1u and 1.0 equal).
void expect_same(const json& found, const json& wanted, const std::string& where) {
    ASSERT_EQ(found.type(), wanted.type()) << where;
    if (wanted.is_object()) {
        ASSERT_EQ(found.size(), wanted.size()) << where;
        for (const auto& [key, value] : wanted.items()) {
            ASSERT_TRUE(found.contains(key)) << where << " ." << key;
            expect_same(found.at(key), value, where + " ." + key);
        }
    } else if (wanted.is_array()) {
        ASSERT_EQ(found.size(), wanted.size()) << where;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            expect_same(found[i], wanted[i], where + " [" + std::to_string(i) + "]");
    } else if (!wanted.is_discarded()) {
        ASSERT_EQ(found.dump(), wanted.dump()) << where;
    }
}

// A call's text read as the general reader reads it, small and grown large (with the blanks JSON
// allows after a value, or a long string beside it), to the same value or the same refusal.
TEST(CallText, LargeTextsReadAsSmallOnes) {
    const std::vector<std::string> texts = {
        R"({"cmd":"save_project_file","bytes":false,"payload":{"filePath":"/p.ovproject","content":"{\n  \"a\": \"\u7528\\\"x\"\n}"}})",
        R"({"payload":[0,1,255,-1,1.0,1e2,-1.5e-3,18446744073709551615,-9223372036854775808,9223372036854775808]})",
        R"({"n":18446744073709551616,"m":-9223372036854775809})",
        R"({"k":1,"k":"second","e":{},"a":[],"t":true,"f":false,"z":null})",
        R"({"s":"\ud83d\ude00 \u00e9 \t\/\\ \u0000 end"})",
        R"("a string alone")",
        "[[[[[[[[[[1]]]]]]]]]]",
        // refused alike: a lone half of a pair, raw control characters, bad UTF-8, trailing commas, two values
        R"({"s":"\ud800"})",
        R"({"s":"\udc00 low"})",
        "{\"s\":\"a\x01b\"}",
        "{\"s\":\"\xff\xfe\"}",
        "{\"s\":\"\xed\xa0\x80\"}",
        R"({"a":1,})",
        R"({"a":1} {"b":2})",
        R"({"a":01})",
        R"({"a":NaN})",
        "",
    };
    for (const std::string& text : texts) {
        const json wanted = json::parse(text, nullptr, false);
        expect_same(parse_call_text(text), wanted, "small: " + text);
        expect_same(parse_call_text(text + std::string(70000, ' ')), wanted, "blank-padded: " + text);
        if (!wanted.is_object()) continue;
        std::string grown = text;
        grown.insert(1, "\"pad\":\"" + std::string(70000, 'x') + "\",");
        json grown_wanted = wanted;
        if (!grown_wanted.contains("pad")) grown_wanted["pad"] = std::string(70000, 'x');
        expect_same(parse_call_text(grown), grown_wanted, "grown: " + text);
    }
}

// A member's text after the call's JSON arrives as it stands, whatever it holds, small or large;
// the JSON before it is read as any call's.
TEST(CallText, AMembersTextAfterTheJsonArrivesAsItStands) {
    const std::vector<std::string> texts = {
        "",
        "{\n  \"a\": \"\\\"\\u7528\"\n}\n",
        std::string("nul \0 inside", 13),
        "\xe7\x94\xa8\xe6\x88\xb7 \xf0\x9f\x98\x80 \r\n\t",
        "\n",
        std::string(70000, 'x') + "\n",
    };
    // a small call, and a large one whose payload already holds the member
    const std::vector<std::string> heads = {
        R"({"cmd":"c","bytes":false,"textMember":"content","payload":{"first":true}})",
        R"({"textMember":"content","payload":{"content":"replaced","first":true},"pad":")" + std::string(70000, 'p') +
            "\"}",
    };
    for (const std::string& member : texts) {
        for (const std::string& head : heads) {
            json wanted = json::parse(head);
            wanted.erase("textMember");
            wanted["payload"]["content"] = member;
            expect_same(parse_call_text(head + "\n" + member), wanted, head.substr(0, 40));
        }
    }
}

// A call that names its text member wrongly keeps what it sent for the bridge to refuse; JSON with
// line breaks of its own, and JSON that names no text member, read as before.
TEST(CallText, CallsWithLineBreaksThatCarryNoTextReadAsJson) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\n\"textMember\": \"content\", \"payload\": {}\n}", R"({"textMember":"content","payload":{}})"},
        {"{\"cmd\":\"c\"}\n", R"({"cmd":"c"})"},
        {"{\"cmd\":\"c\"}\nnot json", ""},
        {"{\"textMember\":7,\"payload\":{}}\ntext", R"({"textMember":7,"payload":{}})"},
        {"{\"textMember\":\"content\",\"payload\":\"x\"}\ntext", R"({"payload":"x"})"},
        {"{\"textMember\":\"content\"}\ntext", "{}"},
    };
    for (const auto& [text, wanted] : cases) {
        expect_same(parse_call_text(text), json::parse(wanted, nullptr, false), text);
    }
}

}  // namespace
