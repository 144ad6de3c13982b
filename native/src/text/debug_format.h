#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::text {

// Console forms of values: a text in double quotes with quotes, backslashes
// and control characters escaped; a list as ["a", "b"]; an optional value as
// None or Some(...).
std::string debug_text(std::string_view value);
std::string debug_list(const std::vector<std::string>& values);

inline std::string debug_value(bool value) { return value ? "true" : "false"; }
inline std::string debug_value(const std::string& value) { return debug_text(value); }
inline std::string debug_value(const std::vector<std::string>& values) { return debug_list(values); }

template <class T>
std::string debug_option(const std::optional<T>& value) {
    return value ? "Some(" + debug_value(*value) + ")" : "None";
}

}  // namespace orvane::text
