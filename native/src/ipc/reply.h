#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "ipc/call.h"

namespace orvane::ipc {

// Compact JSON; text that is not valid UTF-8 (a path, an entry name) is
// written with U+FFFD in place of each bad sequence.
inline std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline nlohmann::json reply_value(std::nullptr_t) { return nullptr; }
inline nlohmann::json reply_value(bool v) { return v; }
inline nlohmann::json reply_value(std::uint32_t v) { return v; }
inline nlohmann::json reply_value(const std::string& v) { return v; }
inline nlohmann::json reply_value(const std::vector<std::string>& v) { return v; }
inline nlohmann::json reply_value(const nlohmann::json& v) { return v; }
inline nlohmann::json reply_value(const std::optional<std::string>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

template <class T>
Answer to_answer(const Result<T>& result) {
    if (!result) return Answer::failure(result.error());
    return Answer::success(json_text(reply_value(result.value())));
}

// A JSON text made whole by the body, the reply's value as it stands.
struct JsonText {
    std::string text;
};

inline Answer to_answer(Result<JsonText> result) {
    if (!result) return Answer::failure(result.error());
    return Answer::success(std::move(result->text));
}

// The reply {"document": <the value of `text`>} when `text` (less a leading byte order mark) is
// one plain JSON value, so that the page's parse of the reply is the one parse of the file; else
// nothing. In a text mostly of ASCII, the other characters are written as escapes: the page's
// engine then holds the reply, and parses it, as a text of one byte a character.
std::optional<std::string> document_reply(std::string_view text);

// Objects whose members keep the order they were written in.
inline Answer to_answer(const Result<nlohmann::ordered_json>& result) {
    if (!result) return Answer::failure(result.error());
    return Answer::success(result.value().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace orvane::ipc
