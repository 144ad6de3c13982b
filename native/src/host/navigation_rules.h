#pragma once

#include <string_view>

namespace orvane::host {

// A page of the app's own origin.
bool in_app(std::string_view uri);

// What a navigation action may do. The action does not say whether the top-level page or a frame
// of it is to load, so what a frame may show is let through here and the top-level page's load is
// judged again as it starts (judge_top_level_load).
enum class ActionVerdict {
    let_through,
    open_outside,    // a mailto: address, for the user's mail program
    refuse_unknown,  // a scheme no frame shows either
    refuse_about,    // an about: page once the editor is shown
};

// An about: page commits at once, before its load could be stopped, so once the editor is shown
// every about: action is refused; a frame's first blank page is loaded whatever the answer.
ActionVerdict judge_navigation_action(std::string_view uri, bool editor_shown);

enum class LoadVerdict {
    go_on,
    refuse_editor_load,  // the editor's own page once more
    refuse_elsewhere,    // any other page
};

// The top-level page's load as it starts. Once the editor is shown it loads nothing else, nor
// itself again, but for a reload the page agreed to: it stops guarding reloads before it asks for
// one, so a reload while it guards (a frame's script, say) would drop its work unasked.
LoadVerdict judge_top_level_load(std::string_view uri, bool editor_shown, bool reload, bool page_guards_reloads);

}  // namespace orvane::host
