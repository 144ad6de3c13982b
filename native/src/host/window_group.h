#pragma once

#include <span>
#include <string_view>

#include "host/plugin_group.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace orvane::host {

// The window group: what a GTK window can answer about itself, and the title bar's actions.
std::span<const PluginCommand> window_group_commands();

// Sends the page the window's new inner size, in physical pixels, after each resize.
inline constexpr std::string_view kWindowResizedEvent = "window-resized";
void notify_resizes(GtkWindow* window);

// While the page listens to this event, a close request (the window manager's close, Alt+F4, or
// the page's close command) is handed to the page as this event (payload null) instead of being
// carried out; the page closes the window itself once the user agreed. Without a listener the
// window closes at once.
inline constexpr std::string_view kCloseRequestedEvent = "window-close-requested";
void ask_page_before_closing(GtkWindow* window);

// Lets start_dragging move the window once a held press on the view starts to travel.
void follow_title_drags(GtkWidget* view);

}  // namespace orvane::host
