#pragma once

#include <string>
#include <string_view>

namespace orvane::text {

bool is_valid_utf8(std::string_view bytes);

// Each sequence that is not valid UTF-8 becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace orvane::text
