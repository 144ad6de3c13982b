#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::commands {

// Where the items of one array member of a JSON object stand in its text, in bytes, so that the
// page can decode and parse the items one at a time.
struct ArraySpans {
    std::pair<std::size_t, std::size_t> array;               // from its "[" to just past its "]"
    std::vector<std::pair<std::size_t, std::size_t>> items;  // each item with the blanks around it
};

// The spans of the array `member` of the object `json` is, for a text the JSON parser has already
// accepted (its escapes read in keys). Nothing when the text is no object, the member is not
// there, not an array, or there more than once (the last one counts in a parse of the whole).
std::optional<ArraySpans> array_member_spans(std::string_view json, std::string_view member);

}  // namespace orvane::commands
