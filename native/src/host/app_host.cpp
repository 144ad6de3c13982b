/*
 * Builds the GTK window with its web view, serves the page's assets over a private URI scheme and
 * runs the event loop until the window is destroyed. run_host fills the one static state first,
 * because the scheme and automation callbacks get no user data and read it from there. A page load
 * then goes from the view to serve_app_asset, through the asset resolver, and back through finish.
 * The web context must exist before the view, and the hooks must be attached before the first
 * load.
 */
#include "host/app_host.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "common/log.h"
#include "config/page_policy.h"
#include "config/web_memory.h"
#include "host/asset_resolver.h"
#include "host/guarded.h"
#include "host/main_thread.h"
#include "host/paint_policy.h"
#include "paths/app_dirs.h"

namespace orvane::host {
namespace {

// The context is borrowed from run_host's caller and must outlive the event loop; the view and
// window pointers hold no reference of their own.
struct HostState {
    const GeneratedContext* context = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
};

HostState g_host;

// Only the exact text "true" counts; "1" or "TRUE" leaves automation off.
bool automation_requested() {
    const char* v = std::getenv("ORVANE_WEBVIEW_AUTOMATION");
    return v && std::strcmp(v, "true") == 0;
}

// A null URI, one without "://" or one that ends after the authority gives "/".
std::string path_of_uri(const char* uri) {
    // scheme://authority/path?query#fragment -> /path?query#fragment
    std::string s = uri ? uri : "";
    const size_t scheme_end = s.find("://");
    if (scheme_end == std::string::npos) return "/";
    const size_t path_start = s.find_first_of("/?#", scheme_end + 3);
    if (path_start == std::string::npos) return "/";
    std::string rest = s.substr(path_start);
    if (rest.front() != '/') rest.insert(0, "/");
    return rest;
}

// Answers a scheme request with a body held in memory. A null origin or policy leaves that header
// out.
void finish(WebKitURISchemeRequest* request, int status, const std::string& type, AssetBytes body,
            const char* allow_origin, const char* policy = nullptr) {
    // The stream reads these bytes without copying them, so they move to the heap and are tied to
    // the stream: they are deleted when it is finalized, which may be long after this function
    // returns.
    auto* bytes = new AssetBytes(std::move(body));
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes->data(), gssize(bytes->size()), [](gpointer) {});
    g_object_set_data_full(G_OBJECT(stream), "orvane-body", bytes,
                           [](gpointer p) { delete static_cast<AssetBytes*>(p); });
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(bytes->size()));
    webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (allow_origin) soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin);
    if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy);
    // The response takes ownership of the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// The policy and origin headers go out with every answer, including the resolver's error text,
// since the resolver always returns a body and a status.
void serve_app_asset(WebKitURISchemeRequest* request, gpointer) {
    const std::string path = path_of_uri(webkit_uri_scheme_request_get_uri(request));
    AssetResponse r = resolve_asset_request(*g_host.context->assets, path);
    for (const auto& key : r.tried) g_debug("asset %s not found, trying %s", path.c_str(), key.c_str());
    const std::string origin(kAssetOrigin);
    const std::string policy(kPagePolicy);
    finish(request, r.status, r.content_type, std::move(r.body), origin.c_str(), policy.c_str());
}

// No disk path is in the asset protocol's scope: every request is refused, visibly to the app's
// own pages.
void refuse_disk_asset(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    log::line(log::Level::warn, std::string("asset protocol not configured to allow the path: ") + (path ? path : ""));
    const std::string origin(kAssetOrigin);
    finish(request, 403, "text/plain", {}, origin.c_str());
}

// Hands the automation session the window's existing view instead of opening a second one.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer) { return g_host.view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, g_host.context->config.product_name.c_str());
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(guarded<on_automation_create_view>), nullptr);
}

// The pixbuf points into the context's data without copying it, so that data must last as long as
// the icon. It has to hold 32 rows of 32 * 4 = 128 bytes, 4096 in all.
GdkPixbuf* default_icon(const GeneratedContext& ctx) {
    return gdk_pixbuf_new_from_data(ctx.default_window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4,
                                    nullptr, nullptr);
}

// Creates the context that the view is built on; the caller receives the reference. The data
// manager and the memory settings can only be given at construction, so both are prepared first.
WebKitWebContext* make_web_context() {
    const std::string data_dir = (paths::app_data_dir() / "webview").string();
    const std::string cache_dir = (paths::app_cache_dir() / "webview").string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitMemoryPressureSettings* relief = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(relief, kWebMemoryRelief.limit_mb);
    // Both thresholds are fractions of the limit, and WebKit requires the conservative one to be
    // smaller than the strict one.
    webkit_memory_pressure_settings_set_conservative_threshold(relief, kWebMemoryRelief.conservative);
    webkit_memory_pressure_settings_set_strict_threshold(relief, kWebMemoryRelief.strict);
    webkit_memory_pressure_settings_set_poll_interval(relief, kWebMemoryRelief.check_seconds);
    WebKitWebContext* ctx = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                            "memory-pressure-settings", relief, nullptr));
    // The context keeps its own copy of the settings and its own reference to the data manager, so
    // both are released here.
    webkit_memory_pressure_settings_free(relief);
    g_object_unref(data);

    const std::string scheme(kAssetScheme);
    webkit_web_context_register_uri_scheme(ctx, scheme.c_str(), serve_app_asset, nullptr, nullptr);
    webkit_web_context_register_uri_scheme(ctx, "asset", refuse_disk_asset, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
    // Marked secure, the app's pages are not treated as insecure content; marked CORS-enabled, the
    // scheme can be the target of cross-origin requests.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    // Works with the origin header in refuse_disk_asset: together they let a fetch from an app
    // page read the 403 instead of failing as a blocked cross-origin request.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");

    if (automation_requested()) {
        webkit_web_context_set_automation_allowed(ctx, TRUE);
        g_signal_connect(ctx, "automation-started", G_CALLBACK(guarded<on_automation_started>), nullptr);
    }
    return ctx;
}

}  // namespace

// Must run on the thread that is to own GTK, as it blocks in the main loop until the window is
// gone.
int run_host(const GeneratedContext& context, const HostHooks& hooks) {
    g_host.context = &context;
    GError* error = nullptr;
    // Without a display this returns false, sometimes with no error set, hence the fallback text.
    if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &error)) {
        std::cerr << "error while running " << context.config.product_name
                  << " application: " << (error ? error->message : "cannot open display") << std::endl;
        return 101;
    }
    g_set_prgname("orvane");
    g_set_application_name(context.config.product_name.c_str());
    if (GdkPixbuf* icon = default_icon(context)) {
        gtk_window_set_default_icon(icon);
        g_object_unref(icon);
    }

    // Only the first configured window is opened, and the list must hold at least one.
    const WindowConfig& wc = context.config.windows.front();
    WebKitWebContext* web_context = make_web_context();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // These properties are fixed at construction. The automation flag follows the same environment
    // variable as the context's, because a session accepts only a view created as controlled by
    // automation.
    g_host.view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content,
                                     "is-controlled-by-automation", automation_requested() ? TRUE : FALSE, nullptr));
    if (!g_host.view) {
        std::cerr << "Failed to setup app: the web view could not be created" << std::endl;
        return 101;
    }
    WebKitSettings* settings = webkit_web_view_get_settings(g_host.view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Lets page scripts cut, copy and paste through document.execCommand, which WebKit refuses by
    // default.
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    apply_paint_policy(settings);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_host.window = window;
    // The widget name carries the window's label: the bridge reads it back from the toplevel for
    // each call and refuses application commands unless it is "main".
    gtk_widget_set_name(window, wc.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), wc.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), int(wc.width), int(wc.height));
    gtk_window_set_decorated(GTK_WINDOW(window), wc.decorations);
    gtk_window_set_resizable(GTK_WINDOW(window), wc.resizable);
    GdkGeometry hints{};
    hints.min_width = int(wc.min_width);
    hints.min_height = int(wc.min_height);
    // The mask makes GTK read only the minimum size; the zeros in the other fields are ignored.
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (wc.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_host.view));

    // The view must already sit in its window, as the bridge's attach looks up the toplevel from
    // it. The load must still be ahead, or the first page would start without the scripts injected
    // at document start.
    if (hooks.attach) hooks.attach(g_host.view, content, hooks.data);

    // The start page has to lie under the asset origin, since the bridge compares each page's
    // origin with it to tell a local page from a foreign one.
    const std::string start = std::string(kAssetOrigin) + "/" + wc.url;
    webkit_web_view_load_uri(g_host.view, start.c_str());
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(GTK_WIDGET(g_host.view));
    gtk_main();
    // The bridge also closes the queue when its view is destroyed; this call covers a host run
    // without hooks too.
    close_main_queue();
    return 0;
}

}  // namespace orvane::host
