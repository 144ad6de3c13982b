#pragma once

#include <cstdint>
#include <span>

#include "config/asset_store.h"

namespace orvane {

// Generated at build time from the UI's dist folder and the 32x32 icon.
extern const AssetStore kEmbeddedAssets;
extern const std::span<const uint8_t, 4096> kDefaultWindowIconRgba;

}  // namespace orvane
