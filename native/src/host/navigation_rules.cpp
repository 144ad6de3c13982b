/*
 * Judges addresses by their text and the flags passed in, keeping no state of its own. An action
 * is judged first, when its frame is unknown, and a top-level load again under stricter rules;
 * both start from in_app.
 */
#include "host/navigation_rules.h"

#include <array>
#include <cctype>

#include "config/app_config.h"

namespace orvane::host {
namespace {

// Frames inside an app page may show pages of any web origin; these schemes are what such
// frames load. Everything else is refused before it loads.
constexpr std::array<std::string_view, 5> kFrameSchemes{"http:", "https:", "about:", "data:", "blob:"};
constexpr std::string_view kAbout = "about:";
constexpr std::string_view kMailto = "mailto:";

bool starts_with_scheme(std::string_view uri, std::string_view scheme) {
    if (uri.size() < scheme.size()) return false;
    // Only the address is lowered, so `scheme` must be given in lower case: "MAILTO:x" matches
    // "mailto:".
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
    return true;
}

bool frame_scheme(std::string_view uri) {
    for (std::string_view scheme : kFrameSchemes)
        if (starts_with_scheme(uri, scheme)) return true;
    return false;
}

}  // namespace

bool in_app(std::string_view uri) {
    // The character after the origin must end the host part: the origin followed by "/x" or "#x"
    // passes, followed by ".example" it is another host and fails.
    return uri.starts_with(kAssetOrigin) &&
           (uri.size() == kAssetOrigin.size() ||
            std::string_view("/?#").find(uri[kAssetOrigin.size()]) != std::string_view::npos);
}

ActionVerdict judge_navigation_action(std::string_view uri, bool editor_shown) {
    if (in_app(uri)) return ActionVerdict::let_through;
    if (starts_with_scheme(uri, kMailto)) return ActionVerdict::open_outside;
    if (!frame_scheme(uri)) return ActionVerdict::refuse_unknown;
    // "about:" is also a frame scheme, so this test must come before the final let_through.
    if (editor_shown && starts_with_scheme(uri, kAbout)) return ActionVerdict::refuse_about;
    return ActionVerdict::let_through;
}

LoadVerdict judge_top_level_load(std::string_view uri, bool editor_shown, bool reload, bool page_guards_reloads) {
    if (!in_app(uri)) return LoadVerdict::refuse_elsewhere;
    // With the editor shown, a reload passes while the page does not guard reloads and is refused
    // while it does.
    if (!editor_shown || (reload && !page_guards_reloads)) return LoadVerdict::go_on;
    return LoadVerdict::refuse_editor_load;
}

}  // namespace orvane::host
