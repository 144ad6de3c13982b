/*
 * Feeds raw channel texts to decode_call() and checks which of its three results comes back: a
 * call to run, a refusal with a message, or a drop with a reason. Each result is flattened into
 * one line of text, so a single table can hold every kind of outcome and compare it as a string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/call_decode.h"

namespace {

using nlohmann::json;
using namespace orvane::ipc;

constexpr std::string_view kKey = "0123456789abcdef";

// call_head() leaves the JSON object open after the key, so members has to bring the closing
// brace. The case that ends in a comma omits it to make ill-formed JSON; as its key is right, it
// is refused and not dropped.
std::string with_key(const std::string& members) { return call_head(kKey) + members; }

// Every text the channel may bring, read by the one decoder to what the bridge then does with it.
TEST(CallDecode, EachTextToARunDropOrAnswer) {
    struct Case {
        std::string text;
        std::string outcome;  // "run <name> <payload JSON>", "refuse <message>" or "drop <why>"
    };
    // Holds quotes, a line break, JSON and a control character, so it survives only if everything
    // after the first line break is taken unparsed.
    const std::string text = "引号\"\\ \n{\"not\":\"json\"} \u0001";
    // With bytes set, [0,7,255] becomes raw bytes, while [0,256] stays JSON because 256 does not
    // fit in a byte. A call without a payload runs with null.
    const std::vector<Case> cases = {
        {with_key(R"("cmd":"read_project_file","payload":{"filePath":"/p"}})"),
         R"(run read_project_file {"filePath":"/p"})"},
        {with_key(R"("cmd":"save_project_file_piece","textMember":"content","payload":{"index":2}})") + "\n" + text,
         "run save_project_file_piece " + json({{"content", text}, {"index", 2}}).dump()},
        {with_key(R"("cmd":"write_binary_file","bytes":true,"payload":[0,7,255]})"),
         "run write_binary_file bytes 0,7,255"},
        {with_key(R"("cmd":"x","bytes":true,"payload":[0,256]})"), "run x [0,256]"},
        {with_key(R"("cmd":"x"})"), "run x null"},
        {R"({"key":"wrong","cmd":"read_project_file","payload":{}})", "drop a call with a wrong invoke key arrived"},
        {R"({"cmd":"read_project_file","payload":{}})", "drop a call with a wrong invoke key arrived"},
        {"not a call", "drop a bridge message that is not a call arrived"},
        {"", "drop a bridge message that is not a call arrived"},
        {with_key(R"("cmd":"x",)"), "refuse invalid call: its text is not well-formed JSON"},
        {with_key(R"("cmd":7})"), "refuse invalid type: integer `7`, expected a string"},
        {with_key(R"("cmd":"x","textMember":1,"payload":{}})") + "\nabc",
         "refuse invalid args `textMember` for command `x`: invalid type: integer `1`, expected a string"},
        {with_key(R"("cmd":"x","bytes":"yes"})"),
         "refuse invalid args `bytes` for command `x`: invalid type: string \"yes\", expected a boolean"},
    };
    for (const Case& c : cases) {
        CallDecoding decoded = decode_call(c.text, kKey);
        std::string found;
        if (const auto* run = std::get_if<DecodedCall>(&decoded)) {
            std::string payload;
            if (const auto* raw = std::get_if<Bytes>(&run->payload)) {
                payload = "bytes ";
                // to_string prints each byte as a number, so the bytes 0, 7 and 255 read
                // "0,7,255".
                for (std::size_t i = 0; i < raw->size(); ++i) payload += (i ? "," : "") + std::to_string((*raw)[i]);
            } else {
                payload = std::get<json>(run->payload).dump();
            }
            found = "run " + run->name + " " + payload;
        } else if (const auto* refused = std::get_if<RefusedCall>(&decoded)) {
            found = "refuse " + refused->message;
        } else {
            // std::get throws if the result is not a DroppedCall, so a further kind of result
            // cannot pass for a drop.
            found = "drop " + std::get<DroppedCall>(decoded).why;
        }
        EXPECT_EQ(found, c.outcome) << c.text.substr(0, 120);
    }
}

}  // namespace
