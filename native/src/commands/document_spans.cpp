#include "commands/document_spans.h"

#include <string>

namespace orvane::commands {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Walk {
    std::string_view text;
    std::size_t at = 0;

    bool done() const { return at >= text.size(); }
    char peek() const { return text[at]; }
    void step() { ++at; }
    void skip_blanks() {
        while (!done() && is_blank(peek())) step();
    }
    // At the opening quote; ends past the closing one and gives the bytes between.
    std::string_view string() {
        step();
        const std::size_t from = at;
        while (peek() != '"') {
            if (peek() == '\\') step();
            step();
        }
        const std::string_view inside = text.substr(from, at - from);
        step();
        return inside;
    }
    // Past one value of any kind, whose text is known to be valid JSON.
    void value() {
        int depth = 0;
        do {
            const char c = peek();
            if (c == '"') {
                string();
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            else if (c == '}' || c == ']') --depth;
            step();
        } while (depth > 0 && !done());
        if (depth == 0) {
            // a number, a word or a closed value ends here; a scalar's last byte is behind us
            while (!done() && !is_blank(peek()) && peek() != ',' && peek() != '}' && peek() != ']') step();
        }
    }
};

// Whether the key's text between its quotes, escapes read, is `name`, a name in ASCII.
bool key_is(std::string_view key, std::string_view name) {
    std::string read;
    for (std::size_t at = 0; at < key.size(); ++at) {
        if (key[at] != '\\') {
            read += key[at];
            continue;
        }
        const char kind = key[++at];
        if (kind != 'u') {
            // "\\", "\"" and "/" stand for themselves, the others for control characters
            const std::string_view controls = "b\bf\fn\nr\rt\t";
            const std::size_t control = controls.find(kind);
            read += control == std::string_view::npos ? kind : controls[control + 1];
            continue;
        }
        const unsigned long code = std::stoul(std::string(key.substr(at + 1, 4)), nullptr, 16);
        if (code >= 0x80) return false;
        read += static_cast<char>(code);
        at += 4;
    }
    return read == name;
}

}  // namespace

std::optional<ArraySpans> array_member_spans(std::string_view json, std::string_view member) {
    Walk walk{json};
    walk.skip_blanks();
    if (walk.done() || walk.peek() != '{') return std::nullopt;
    walk.step();
    std::optional<ArraySpans> found;
    for (;;) {
        walk.skip_blanks();
        if (walk.peek() == '}') break;
        if (walk.peek() == ',') {
            walk.step();
            continue;
        }
        const bool named = key_is(walk.string(), member);
        walk.skip_blanks();
        walk.step();  // the colon
        walk.skip_blanks();
        if (!named) {
            walk.value();
            continue;
        }
        if (found || walk.peek() != '[') return std::nullopt;
        ArraySpans spans;
        spans.array.first = walk.at;
        walk.step();
        std::size_t item_from = walk.at;
        walk.skip_blanks();
        if (walk.peek() == ']') {
            walk.step();
        } else {
            for (;;) {
                walk.value();
                walk.skip_blanks();
                spans.items.emplace_back(item_from, walk.at);
                const char end = walk.peek();
                walk.step();
                if (end == ']') break;
                item_from = walk.at;
                walk.skip_blanks();
            }
        }
        spans.array.second = walk.at;
        found = std::move(spans);
    }
    return found;
}

}  // namespace orvane::commands
