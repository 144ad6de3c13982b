/*
 * Takes the scheme off an address, looks it up in a short list and starts xdg-open if it is there.
 * Both failures go through refused, so the log and the caller get the same text.
 */
#include "host/external_links.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "commands/launcher.h"
#include "common/log.h"

namespace orvane::host {
namespace {

constexpr std::array<std::string_view, 3> kOpenedSchemes{"http", "https", "mailto"};

// The scheme in lower case, or "" when the text has none.
std::string scheme_of(std::string_view address) {
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(address.substr(0, colon));
    for (char& c : scheme) {
        // A character no scheme can hold means the colon belongs to something else: "a/b:c" stops
        // at the slash and gives "", which is not in the list.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

Status refused(std::string message) {
    log::line(log::Level::warn, "[Links] " + message);
    return fail(std::move(message));
}

}  // namespace

Status open_external_address(std::string_view address) {
    const std::string scheme = scheme_of(address);
    if (std::find(kOpenedSchemes.begin(), kOpenedSchemes.end(), scheme) == kOpenedSchemes.end())
        return refused("refused to open " + std::string(address) +
                       " outside the program: only http, https and mailto addresses are opened");
    auto started = commands::start_detached({"xdg-open", std::string(address)});
    if (!started) return refused("could not open " + std::string(address) + ": " + started.error());
    return nullptr;
}

}  // namespace orvane::host
