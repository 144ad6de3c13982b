#pragma once

#include <string_view>

namespace orvane::paths {

// '?' matches one character and '*' any run. With a separator, '*' and '?' stay inside one
// component and '**' crosses components; a leading dot needs no literal match.
bool wildcard_match(std::string_view pattern, std::string_view text, char separator = '\0');

}  // namespace orvane::paths
