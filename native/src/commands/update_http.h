#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace orvane::commands {

struct HttpOptions {
    std::chrono::milliseconds timeout;  // the whole request, body included
    std::string ca_file;                // empty: the system's trusted roots
    // A transfer that receives nothing for this long ends: a stalled server frees its thread
    // long before the whole request's time is up.
    std::chrono::seconds idle{30};
};

// Prefixes of the error texts, one per stage a request can fail in.
struct HttpErrorTexts {
    std::string_view client;   // the client could not be built
    std::string_view request;  // no response: address, name lookup, connection, TLS, time-out
    std::string_view status;   // a status outside 200 to 299, followed by "HTTP {code} {reason}"
    std::string_view body;     // the body broke off or ran out of time
};

// Each handler answers an error text to stop the transfer, or nothing to go on.
struct HttpHandlers {
    std::function<std::optional<std::string>(uint64_t declared_length)> on_response;
    std::function<std::optional<std::string>(std::span<const char> chunk)> on_chunk;
};

// The standard reason phrase of a status, or "<unknown status code>".
std::string_view http_reason_phrase(long status);

// Only https addresses are fetched, plain http just for loopback hosts.
// Certificates are verified; redirects are followed to https only.
Status http_get(const std::string& url, const HttpOptions& options, const HttpErrorTexts& texts,
                const HttpHandlers& handlers);

}  // namespace orvane::commands
