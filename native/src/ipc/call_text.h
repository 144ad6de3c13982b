#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::ipc {

// The JSON value of a call's text as the page sent it; a discarded value when the text is not
// JSON. A large text (a whole project's) is read by a parser many times faster on long strings;
// the value, its types and the texts refused are the same either way. A call whose JSON, up to
// its first line break, names a `textMember` carries that member of its `payload` object as the
// plain text after the line break (JSON text itself holds no line break outside blanks); the
// value has no `textMember` then, unless it was not a string.
nlohmann::json parse_call_text(std::string_view text);

// True when `text` is one JSON value that the fast parser reads whole, nested at most as deep as it
// goes: a text the page's own JSON.parse reads too. A text it leaves (a number past 64 bits, an
// escaped lone half of a pair) is no text of this kind, though the page might read it.
bool is_plain_json_text(std::string_view text);

}  // namespace orvane::ipc
