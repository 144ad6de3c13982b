/*
 * Answers the page's window commands through GTK and reports window events back to it. Each
 * command goes through a wrapper that finds the toplevel window of the calling view, then reads or
 * changes that window; sizes and positions are replied in physical pixels. The functions at the
 * end connect signal handlers to a view or window: for dragging by the title area, for close
 * requests and for resizes. Dragging is split between a command that arms it and handlers that
 * carry it out, which share a state object attached to the view.
 */
#include "host/window_group.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cctype>
#include <string>

#include "config/app_config.h"
#include "host/event_registry.h"
#include "host/guarded.h"

namespace orvane::host {
namespace {

using nlohmann::json;

GtkWindow* window_of(const PluginRequest& r) {
    GtkWidget* top = r.view ? gtk_widget_get_toplevel(GTK_WIDGET(r.view)) : nullptr;
    // For a view that is in no window, GTK returns the topmost widget it finds, possibly the view
    // itself, so the result has to be tested before the cast.
    return top && gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
}

GdkWindowState state_of(GtkWindow* w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    // Before the window is realized there is no GdkWindow, and the state then reads as no flags
    // set.
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

int scale_of(GtkWindow* w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w)); }

// GTK counts in logical units; multiplying by the scale gives physical pixels, so 800 by 600 at
// scale 2 is replied as 1600 by 1200.
json size_json(int width, int height, int scale) { return {{"width", width * scale}, {"height", height * scale}}; }
json point_json(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }

json monitor_json(GdkMonitor* m) {
    // GDK may have no monitor to offer, for example no primary one; the page then gets null.
    if (!m) return nullptr;
    // The monitor's own scale, which can differ from that of the window asking.
    const int scale = gdk_monitor_get_scale_factor(m);
    GdkRectangle geometry, work;
    gdk_monitor_get_geometry(m, &geometry);
    gdk_monitor_get_workarea(m, &work);
    const char* model = gdk_monitor_get_model(m);
    return {{"name", model ? json(model) : json(nullptr)},
            {"size", size_json(geometry.width, geometry.height, scale)},
            {"position", point_json(geometry.x, geometry.y, scale)},
            {"scaleFactor", scale},
            {"workArea",
             {{"position", point_json(work.x, work.y, scale)}, {"size", size_json(work.width, work.height, scale)}}}};
}

GdkDisplay* display_of(GtkWindow* w) { return gtk_widget_get_display(GTK_WIDGET(w)); }

GdkDevice* pointer_of(GtkWindow* w) { return gdk_seat_get_pointer(gdk_display_get_default_seat(display_of(w))); }

// The configuration needs at least one window, as front() on an empty list is undefined. Whichever
// view calls, the first window's settings are used.
const WindowConfig& config_of(const PluginRequest& r) { return r.context->config.windows.front(); }

// Each window command: the window, or the refusal when the page's view has none.
template <json (*Body)(const PluginRequest&, GtkWindow*)>
Result<json> on_window(const PluginRequest& r) {
    // The body is a template argument, not a runtime value, so each instance is a plain function
    // whose address fits PluginBody in the table below.
    GtkWindow* w = window_of(r);
    if (!w) return fail("window not found");
    return Body(r, w);
}

json minimize(const PluginRequest&, GtkWindow* w) {
    gtk_window_iconify(w);
    return nullptr;
}

json maximize(const PluginRequest&, GtkWindow* w) {
    gtk_window_maximize(w);
    return nullptr;
}

json toggle_maximize(const PluginRequest&, GtkWindow* w) {
    if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
    else gtk_window_maximize(w);
    return nullptr;
}

json close(const PluginRequest&, GtkWindow* w) {
    // Acts like the close button: GTK sends a delete-event, so on_delete can still keep the window
    // open after this command has been answered.
    gtk_window_close(w);
    return nullptr;
}

// A press on the title area hands the window to the window manager only once the pointer
// moves past the drag threshold with the button held: a manager that grabs the pointer at
// the press itself swallows the second press of a double click, which maximises instead.
struct TitleDrag {
    // Set by start_dragging alone; a new press, a release or the start of the move clears it.
    bool armed = false;
    // Root coordinates in logical units, as the button event gives them and
    // gtk_window_begin_move_drag expects them.
    int press_x = 0;
    int press_y = 0;
};

constexpr const char* kTitleDragKey = "orvane-title-drag";

TitleDrag* title_drag_of(GtkWidget* view) {
    return static_cast<TitleDrag*>(g_object_get_data(G_OBJECT(view), kTitleDragKey));
}

gboolean on_press(GtkWidget* view, GdkEventButton* event, gpointer) {
    // The second press of a double click also arrives as GDK_2BUTTON_PRESS, which is passed over
    // here. Each plain press disarms and records a new starting point, so a drag has to be armed
    // again for every press.
    if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
        TitleDrag* drag = title_drag_of(view);
        *drag = {false, int(event->x_root), int(event->y_root)};
    }
    // FALSE lets the event travel on to the web view, so the page still sees the press.
    return FALSE;
}

gboolean on_release(GtkWidget* view, GdkEventButton* event, gpointer) {
    if (event->button == GDK_BUTTON_PRIMARY) title_drag_of(view)->armed = false;
    return FALSE;
}

gboolean on_motion(GtkWidget* view, GdkEventMotion* event, gpointer) {
    TitleDrag* drag = title_drag_of(view);
    if (!drag->armed) return FALSE;
    // Motion without the button held means that the release was missed; without this test the
    // window would start to follow a free pointer.
    if (!(event->state & GDK_BUTTON1_MASK)) {
        drag->armed = false;
    } else if (gtk_drag_check_threshold(view, drag->press_x, drag->press_y, int(event->x_root), int(event->y_root))) {
        // Cleared before the move begins, because the window manager then takes the pointer and
        // the release may not come back to on_release.
        drag->armed = false;
        // from the press, so the point under the pointer stays the one the user took hold of
        gtk_window_begin_move_drag(GTK_WINDOW(gtk_widget_get_toplevel(view)), GDK_BUTTON_PRIMARY, drag->press_x,
                                   drag->press_y, event->time);
    }
    return FALSE;
}

// The press may be over already (a click, or events that never reached the display).
json start_dragging(const PluginRequest& r, GtkWindow* w) {
    GtkWidget* view = GTK_WIDGET(r.view);
    GdkWindow* gdk = gtk_widget_get_window(view);
    TitleDrag* drag = title_drag_of(view);
    // There is no drag state on a view that never went through follow_title_drags; the command
    // then does nothing and still answers null.
    if (!gdk || !drag) return nullptr;
    GdkModifierType held = GdkModifierType(0);
    // Asks for the buttons held right now, since the page's request arrives some time after the
    // press it reacts to.
    gdk_window_get_device_position(gdk, pointer_of(w), nullptr, nullptr, &held);
    // This only arms the drag; on_motion starts the move once the pointer has gone far enough from
    // the recorded press.
    drag->armed = (held & GDK_BUTTON1_MASK) != 0;
    return nullptr;
}

template <GdkWindowState Flag>
json has_state(const PluginRequest&, GtkWindow* w) {
    // Serves the states that are read as GDK flags, one instance per flag in the table.
    return (state_of(w) & Flag) != 0;
}

json is_maximized(const PluginRequest&, GtkWindow* w) { return bool(gtk_window_is_maximized(w)); }
json is_focused(const PluginRequest&, GtkWindow* w) { return bool(gtk_window_is_active(w)); }
json is_decorated(const PluginRequest&, GtkWindow* w) { return bool(gtk_window_get_decorated(w)); }
json is_resizable(const PluginRequest&, GtkWindow* w) { return bool(gtk_window_get_resizable(w)); }
json is_closable(const PluginRequest&, GtkWindow* w) { return bool(gtk_window_get_deletable(w)); }
json is_visible(const PluginRequest&, GtkWindow* w) { return bool(gtk_widget_is_visible(GTK_WIDGET(w))); }
json is_enabled(const PluginRequest&, GtkWindow* w) { return bool(gtk_widget_is_sensitive(GTK_WIDGET(w))); }
json is_maximizable(const PluginRequest& r, GtkWindow* w) {
    // Both must hold: the configuration allows it and the window can be resized at this moment.
    return config_of(r).maximizable && gtk_window_get_resizable(w);
}
json is_minimizable(const PluginRequest& r, GtkWindow*) { return config_of(r).minimizable; }
json title(const PluginRequest&, GtkWindow* w) {
    const char* t = gtk_window_get_title(w);
    return t ? t : "";
}
json scale_factor(const PluginRequest&, GtkWindow* w) { return scale_of(w); }
// Built from the configuration, not from GTK's open windows, so the list always holds one label.
json get_all_windows(const PluginRequest& r, GtkWindow*) { return json::array({config_of(r).label}); }

json inner_size(const PluginRequest& r, GtkWindow* w) {
    // Measures the web view and not the window, so a header bar or other widgets around the page
    // are not counted.
    GtkWidget* content = r.view ? GTK_WIDGET(r.view) : GTK_WIDGET(w);
    return size_json(gtk_widget_get_allocated_width(content), gtk_widget_get_allocated_height(content), scale_of(w));
}

GdkRectangle frame_of(GtkWindow* w) {
    GdkRectangle frame{0, 0, 0, 0};
    // Includes the window manager's frame. An unrealized window keeps the zero rectangle, so size
    // and position are then replied as zeros.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_frame_extents(gdk, &frame);
    return frame;
}

json outer_size(const PluginRequest&, GtkWindow* w) {
    const GdkRectangle f = frame_of(w);
    return size_json(f.width, f.height, scale_of(w));
}

json outer_position(const PluginRequest&, GtkWindow* w) {
    const GdkRectangle f = frame_of(w);
    return point_json(f.x, f.y, scale_of(w));
}

json inner_position(const PluginRequest&, GtkWindow* w) {
    int x = 0, y = 0;
    // The origin is the top left corner of the GdkWindow itself, without the window manager's
    // frame that outer_position starts from.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_origin(gdk, &x, &y);
    return point_json(x, y, scale_of(w));
}

json cursor_position(const PluginRequest&, GtkWindow* w) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer_of(w), nullptr, &x, &y);
    return point_json(x, y, scale_of(w));
}

json current_monitor(const PluginRequest&, GtkWindow* w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    return gdk ? monitor_json(gdk_display_get_monitor_at_window(display_of(w), gdk)) : json(nullptr);
}

json primary_monitor(const PluginRequest&, GtkWindow* w) {
    return monitor_json(gdk_display_get_primary_monitor(display_of(w)));
}

json available_monitors(const PluginRequest&, GtkWindow* w) {
    json all = json::array();
    GdkDisplay* d = display_of(w);
    for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) all.push_back(monitor_json(gdk_display_get_monitor(d, i)));
    return all;
}

// The point comes in physical pixels, as the other positions go out.
json monitor_from_point(const PluginRequest& r, GtkWindow* w) {
    // Converts back to GTK's logical units: with scale 2, x = 2501.7 is cut to 2501 and halved to
    // 1250. A coordinate that is missing counts as 0.
    const int scale = scale_of(w);
    const int x = int(r.args.value("x", 0.0)) / scale;
    const int y = int(r.args.value("y", 0.0)) / scale;
    GdkDisplay* d = display_of(w);
    for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) {
        GdkMonitor* m = gdk_display_get_monitor(d, i);
        GdkRectangle g;
        gdk_monitor_get_geometry(m, &g);
        // The right and bottom edges are excluded, so with two monitors 1920 wide side by side, x
        // = 1919 is on the first and x = 1920 on the second.
        if (x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height) return monitor_json(m);
    }
    return nullptr;
}

json theme(const PluginRequest&, GtkWindow* w) {
    GtkSettings* settings = gtk_settings_get_for_screen(gtk_widget_get_screen(GTK_WIDGET(w)));
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
    // g_object_get returns a newly allocated name that belongs to the caller, so it is copied here
    // and then freed; it can be null.
    std::string lowered = name ? name : "";
    g_free(name);
    // tolower is undefined for negative values, which a plain char outside ASCII can have, hence
    // the cast to unsigned char.
    for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Either sign is enough: the preference for dark, or a theme name such as "Adwaita-dark".
    return prefer_dark || lowered.find("dark") != std::string::npos ? "dark" : "light";
}

// The bodies call GTK, so every entry runs on the main thread. Keep the size in step with the
// list: too many entries don't compile, but too few leave a last entry with an empty name and a
// null body, which a lookup of an empty command would find.
constexpr std::array<PluginCommand, 31> kCommands{{
    {"available_monitors", RunOn::MainThread, on_window<available_monitors>},
    {"close", RunOn::MainThread, on_window<close>},
    {"current_monitor", RunOn::MainThread, on_window<current_monitor>},
    {"cursor_position", RunOn::MainThread, on_window<cursor_position>},
    {"get_all_windows", RunOn::MainThread, on_window<get_all_windows>},
    {"inner_position", RunOn::MainThread, on_window<inner_position>},
    {"inner_size", RunOn::MainThread, on_window<inner_size>},
    {"internal_toggle_maximize", RunOn::MainThread, on_window<toggle_maximize>},
    {"is_always_on_top", RunOn::MainThread, on_window<has_state<GDK_WINDOW_STATE_ABOVE>>},
    {"is_closable", RunOn::MainThread, on_window<is_closable>},
    {"is_decorated", RunOn::MainThread, on_window<is_decorated>},
    {"is_enabled", RunOn::MainThread, on_window<is_enabled>},
    {"is_focused", RunOn::MainThread, on_window<is_focused>},
    {"is_fullscreen", RunOn::MainThread, on_window<has_state<GDK_WINDOW_STATE_FULLSCREEN>>},
    {"is_maximizable", RunOn::MainThread, on_window<is_maximizable>},
    {"is_maximized", RunOn::MainThread, on_window<is_maximized>},
    {"is_minimizable", RunOn::MainThread, on_window<is_minimizable>},
    {"is_minimized", RunOn::MainThread, on_window<has_state<GDK_WINDOW_STATE_ICONIFIED>>},
    {"is_resizable", RunOn::MainThread, on_window<is_resizable>},
    {"is_visible", RunOn::MainThread, on_window<is_visible>},
    {"maximize", RunOn::MainThread, on_window<maximize>},
    {"minimize", RunOn::MainThread, on_window<minimize>},
    {"monitor_from_point", RunOn::MainThread, on_window<monitor_from_point>},
    {"outer_position", RunOn::MainThread, on_window<outer_position>},
    {"outer_size", RunOn::MainThread, on_window<outer_size>},
    {"primary_monitor", RunOn::MainThread, on_window<primary_monitor>},
    {"scale_factor", RunOn::MainThread, on_window<scale_factor>},
    {"start_dragging", RunOn::MainThread, on_window<start_dragging>},
    {"theme", RunOn::MainThread, on_window<theme>},
    {"title", RunOn::MainThread, on_window<title>},
    {"toggle_maximize", RunOn::MainThread, on_window<toggle_maximize>},
}};

struct LastSize {
    // No real size is -1, so the first configure event is always reported.
    int width = -1;
    int height = -1;
};

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
    auto* last = static_cast<LastSize*>(data);
    // GTK sends configure events for moves as well; comparing with the last size keeps those from
    // reaching the page as resizes.
    if (event->width != last->width || event->height != last->height) {
        last->width = event->width;
        last->height = event->height;
        // The event carries logical units; the page gets physical pixels, as from the size
        // commands.
        EventRegistry::shared().deliver(std::string(kWindowResizedEvent),
                                        size_json(event->width, event->height, gtk_widget_get_scale_factor(widget)));
    }
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
    EventRegistry& events = EventRegistry::shared();
    const std::string event(kCloseRequestedEvent);
    // With no listener, FALSE leaves the event to GTK, whose default is to destroy the window.
    if (!events.has_listener(event)) return FALSE;
    events.deliver(event, nullptr);
    // TRUE keeps the window open and leaves the decision to the page. A page that calls "close"
    // while it is still listening gets this event again instead of a closed window.
    return TRUE;
}

}  // namespace

std::span<const PluginCommand> window_group_commands() { return kCommands; }

void follow_title_drags(GtkWidget* view) {
    // Has to come before the handlers are connected, since on_press, on_release and on_motion use
    // the state without testing for null. GObject deletes it together with the view. Call this
    // once per view: a second call would connect each handler twice.
    g_object_set_data_full(G_OBJECT(view), kTitleDragKey, new TitleDrag,
                           [](gpointer p) { delete static_cast<TitleDrag*>(p); });
    // A widget gets only the events in its mask, and motion without these bits might not be
    // delivered.
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    g_signal_connect(view, "button-press-event", G_CALLBACK(guarded<on_press>), nullptr);
    g_signal_connect(view, "button-release-event", G_CALLBACK(guarded<on_release>), nullptr);
    g_signal_connect(view, "motion-notify-event", G_CALLBACK(guarded<on_motion>), nullptr);
}

void ask_page_before_closing(GtkWindow* window) {
    g_signal_connect(window, "delete-event", G_CALLBACK(guarded<on_delete>), nullptr);
}

void notify_resizes(GtkWindow* window) {
    // The last size belongs to the signal connection and is deleted when the handler is
    // disconnected, at the latest with the window.
    g_signal_connect_data(
        window, "configure-event", G_CALLBACK(guarded<on_configure>), new LastSize,
        [](gpointer p, GClosure*) { delete static_cast<LastSize*>(p); }, GConnectFlags(0));
}

}  // namespace orvane::host
