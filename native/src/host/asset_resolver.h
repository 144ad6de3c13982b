#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_store.h"

namespace orvane::host {

struct AssetResponse {
    int status = 200;
    std::string content_type;
    AssetBytes body;
    std::vector<std::string> tried;  // fallback keys, for debug lines
};

// Turns the path part of a request of the app's own scheme into the bytes
// the page receives: query and fragment cut, decoding, fallbacks, type.
AssetResponse resolve_asset_request(const AssetStore& store, std::string_view request_path);

// The page key a request path maps to, before any fallback.
std::string asset_key_for_path(std::string_view request_path);

std::string content_type_for(std::string_view key, std::span<const uint8_t> body);

}  // namespace orvane::host
