#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Standard base64 with padding, as the page's own encoders write it.
std::string base64_encode(std::string_view bytes);

// The bytes of a strict base64 text (standard alphabet, length a multiple of
// four, "=" only as the last one or two characters); no value for any other text.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace orvane
