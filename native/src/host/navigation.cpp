#include "host/navigation.h"

#include <webkit2/webkit2.h>

#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "common/log.h"
#include "host/event_registry.h"
#include "host/external_links.h"
#include "host/guarded.h"
#include "host/navigation_rules.h"

namespace orvane::host {
namespace {

// Link clicks whose page is still to be judged; a few are plenty.
constexpr size_t kRememberedClicks = 8;

// Only the response says whether a load is the top-level page, so a link click is remembered
// until its page answers.
std::deque<std::string>& clicked_links() {
    static std::deque<std::string> links;
    return links;
}

bool take_clicked(const std::string& uri) {
    auto& links = clicked_links();
    for (auto it = links.begin(); it != links.end(); ++it) {
        if (*it != uri) continue;
        links.erase(it);
        return true;
    }
    return false;
}

// The address of the navigation action decided last. The action does not say whether it is the
// page's own or a frame's; the page's own load starts right after its action was decided, so
// when the main frame's load starts, this is its address (the view's address is still the
// editor's then).
std::string& last_action() {
    static std::string uri;
    return uri;
}

// Whether that action was a reload.
bool& last_action_reloads() {
    static bool reloads = false;
    return reloads;
}

// The editor's page is loaded once: it routes by hash and never needs another load of itself, so
// any later load of its own origin (a link to "/" in a design, say) would only drop the work in
// it. Cleared when the page's process is gone, so a page can be shown again.
bool& editor_shown() {
    static bool shown = false;
    return shown;
}

void refuse(WebKitPolicyDecision* decision, std::string_view what, std::string_view uri) {
    webkit_policy_decision_ignore(decision);
    log::line(log::Level::warn, "[Navigation] refused " + std::string(what) + ": " + std::string(uri));
}

const char* request_uri(WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return uri ? uri : "";
}

gboolean decide_navigation(WebKitPolicyDecision* decision) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    const std::string uri = request_uri(navigation);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    switch (judge_navigation_action(uri, editor_shown())) {
        case ActionVerdict::open_outside:
            webkit_policy_decision_ignore(decision);
            (void)open_external_address(uri);
            return TRUE;
        case ActionVerdict::refuse_unknown:
            refuse(decision, "a page of an unknown kind", uri);
            return TRUE;
        case ActionVerdict::refuse_about:
            refuse(decision, "an about: page", uri);
            return TRUE;
        case ActionVerdict::let_through:
            break;
    }
    const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    last_action() = uri;
    last_action_reloads() = type == WEBKIT_NAVIGATION_TYPE_RELOAD;
    if (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && !in_app(uri)) {
        auto& links = clicked_links();
        links.push_back(uri);
        if (links.size() > kRememberedClicks) links.pop_front();
    }
    return FALSE;
}

// The main frame's load starting elsewhere is stopped there, before the other host has answered
// anything, so the editor stays, also when that host never answers.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_COMMITTED) {
        const char* shown = webkit_web_view_get_uri(view);
        if (in_app(shown ? shown : "")) editor_shown() = true;
        return;
    }
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_REDIRECTED) return;
    const std::string uri = std::exchange(last_action(), std::string());
    const bool reload = std::exchange(last_action_reloads(), false);
    if (uri.empty()) return;
    const bool guarded = EventRegistry::shared().has_listener(kReloadRequestedEvent);
    switch (judge_top_level_load(uri, editor_shown(), reload, guarded)) {
        case LoadVerdict::go_on:
            return;
        case LoadVerdict::refuse_editor_load:
            webkit_web_view_stop_loading(view);
            log::line(log::Level::warn, "[Navigation] refused a new load of the editor's page: " + uri);
            return;
        case LoadVerdict::refuse_elsewhere:
            webkit_web_view_stop_loading(view);
            log::line(log::Level::warn, "[Navigation] refused a top-level page of another origin: " + uri);
            if (take_clicked(uri)) (void)open_external_address(uri);
            return;
    }
}

// A top-level load elsewhere that failed all the same (stopped, unreachable, timed out) never
// puts an error page in place of the editor.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*, gpointer) {
    return in_app(failing_uri ? failing_uri : "") ? FALSE : TRUE;
}

// Should a foreign page's answer come before its load was stopped, it is refused all the same.
gboolean decide_response(WebKitPolicyDecision* decision) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const char* raw = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    const std::string uri = raw ? raw : "";
    if (in_app(uri)) return FALSE;
    refuse(decision, "a top-level page of another origin", uri);
    if (take_clicked(uri)) (void)open_external_address(uri);
    return TRUE;
}

void on_page_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) { editor_shown() = false; }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            return decide_navigation(decision);
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            const std::string uri = request_uri(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            webkit_policy_decision_ignore(decision);
            (void)open_external_address(uri);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            return decide_response(decision);
        default:
            return FALSE;
    }
}

void ask_page_to_reload(GSimpleAction*, GVariant*, gpointer) {
    EventRegistry::shared().deliver(std::string(kReloadRequestedEvent), nullptr);
}

// The menu's reload, while the page listens, asks the page instead: it reloads itself once the
// user agreed to what the reload drops.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    if (!EventRegistry::shared().has_listener(kReloadRequestedEvent)) return FALSE;
    GList* items = webkit_context_menu_get_items(menu);
    for (GList* at = items; at != nullptr; at = at->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
        if (webkit_context_menu_item_get_stock_action(item) != WEBKIT_CONTEXT_MENU_ACTION_RELOAD) continue;
        GSimpleAction* action = g_simple_action_new("orvane-reload", nullptr);
        g_signal_connect(action, "activate", G_CALLBACK(guarded<ask_page_to_reload>), nullptr);
        WebKitContextMenuItem* asking =
            webkit_context_menu_item_new_from_gaction(G_ACTION(action), "重新加载", nullptr);
        g_object_unref(action);
        const gint position = g_list_position(items, at);
        webkit_context_menu_remove(menu, item);
        webkit_context_menu_insert(menu, asking, position);
        break;
    }
    return FALSE;
}

// window.open: the view never opens a second window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    (void)open_external_address(uri ? uri : "");
    return nullptr;
}

}  // namespace

void guard_navigation(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(guarded<on_decide_policy>), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(guarded<on_create>), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(guarded<on_load_changed>), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(guarded<on_load_failed>), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(guarded<on_page_gone>), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(guarded<on_context_menu>), nullptr);
}

}  // namespace orvane::host
