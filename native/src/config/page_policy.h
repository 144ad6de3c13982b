#pragma once

#include <string_view>

namespace orvane {

// The Content-Security-Policy of every response of the app's own scheme. The page reaches the host,
// so a script that slips into it owns the user's files: no inline script, no handler attribute, no
// script address, no plug-in object, no foreign <base>. Evaluation stays allowed because the page
// compiles templates and user-made components at run time; inline styles stay because the UI
// library and the canvas set them. Images and media come from anywhere a design points, frames of
// other sites may show (the bridge never reaches them); the page talks to the web API, the
// loopback WebSocket of a host and the disk-asset scheme (which refuses).
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; "
    "script-src 'self' 'unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' asset: data: blob: https: http:; "
    "media-src 'self' asset: data: blob: https: http:; "
    "font-src 'self' data:; "
    "connect-src 'self' asset: https: http://127.0.0.1:* http://localhost:* ws://127.0.0.1:* ws://localhost:*; "
    "worker-src 'self' blob:; "
    "frame-src 'self' https: http:; "
    "object-src 'none'; "
    "base-uri 'self'; "
    "form-action 'none'";

}  // namespace orvane
