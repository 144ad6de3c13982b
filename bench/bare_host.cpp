// The bare host the program is measured against: one WebKitGTK window whose page posts text on a
// script message channel with replies, answered at once on the main thread with the same text, in
// the reply's message form as the program answers. Nothing else: no worker, no decoding, no
// command table. With BENCH_BARE_UI naming a folder (the built UI), the window shows that folder's
// index.html, its files read from disk as they are asked for (no embedded store, no policy
// header); without it, an empty page. WebKitWebDriver drives it like the program (automation is
// always allowed here).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

namespace {

WebKitWebView* g_view = nullptr;
std::string g_folder;

gboolean echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    char* text = jsc_value_to_string(value);
    webkit_script_message_reply_return_error_message(reply, text);
    g_free(text);
    return TRUE;
}

const char* content_type(const std::string& path) {
    const auto ends = [&](const char* tail) { return path.ends_with(tail); };
    if (ends(".html")) return "text/html";
    if (ends(".js") || ends(".mjs")) return "text/javascript";
    if (ends(".css")) return "text/css";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".png")) return "image/png";
    if (ends(".woff2")) return "font/woff2";
    if (ends(".json")) return "application/json";
    return "application/octet-stream";
}

// bare://localhost/<path>: the folder's file, or its index.html for a path with no file.
void serve(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/" || path.find("..") != std::string::npos) path = "/index.html";
    gchar* body = nullptr;
    gsize size = 0;
    if (!g_file_get_contents((g_folder + path).c_str(), &body, &size, nullptr)) {
        path = "/index.html";
        if (!g_file_get_contents((g_folder + path).c_str(), &body, &size, nullptr)) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(body, gssize(size), g_free);
    webkit_uri_scheme_request_finish(request, stream, gint64(size), content_type(path));
    g_object_unref(stream);
}

WebKitWebView* hand_over_view(WebKitAutomationSession*, gpointer) { return g_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(echo), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
    if (const char* folder = std::getenv("BENCH_BARE_UI")) {
        g_folder = folder;
        webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
    }
    // Painted on the processor, as the program paints where the GPU is only emulated (under Xvfb).
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                          "settings", settings, "is-controlled-by-automation", TRUE, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1050, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
    if (g_folder.empty())
        webkit_web_view_load_html(g_view, "<!doctype html><title>bare host</title>", "http://localhost/");
    else webkit_web_view_load_uri(g_view, "bare://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
