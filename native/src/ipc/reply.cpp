#include "ipc/reply.h"

#include <algorithm>

#include "ipc/call_text.h"

namespace orvane::ipc {
namespace {

// The escapes pay while the bytes past ASCII are at most this share of the text: a text mostly of
// them would grow to two or three times its length, where the engine holds it in two bytes a
// character and parses it without escapes.
constexpr std::size_t kMostWideBytes = 8;

// Appends the JSON escape (a pair of them past the first plane) of the character whose UTF-8
// sequence, checked already, begins at `at`; gives the sequence's length.
std::size_t append_escaped(std::string& out, std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
    const auto unit = [&](char32_t u) {
        constexpr char kHex[] = "0123456789abcdef";
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    };
    if (code >= 0x10000) {
        unit(0xD800 + ((code - 0x10000) >> 10));
        unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        unit(code);
    }
    return length;
}

}  // namespace

std::optional<std::string> document_reply(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!is_plain_json_text(text)) return std::nullopt;
    constexpr std::string_view head = R"({"document":)";
    std::string reply;
    const auto wide = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
    if (static_cast<std::size_t>(wide) > text.size() / kMostWideBytes) {
        reply.reserve(head.size() + text.size() + 1);
        reply.append(head).append(text).push_back('}');
        return reply;
    }
    reply.reserve(head.size() + text.size() + 2 * static_cast<std::size_t>(wide) + 1);
    reply.append(head);
    // In a JSON text every character past ASCII stands inside a string, where its escape means the same.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t plain = at;
        while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80) ++plain;
        reply.append(text.substr(at, plain - at));
        at = plain < text.size() ? plain + append_escaped(reply, text, plain) : plain;
    }
    reply.push_back('}');
    return reply;
}

}  // namespace orvane::ipc
