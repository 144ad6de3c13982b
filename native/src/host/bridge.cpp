#include "host/bridge.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <random>
#include <string>

#include "config/app_config.h"
#include "host/bridge_script.h"
#include "host/event_registry.h"
#include "host/file_dialogs.h"
#include "host/main_thread.h"
#include "host/page_script.h"
#include "host/link_script.h"
#include "host/plugin_commands.h"
#include "host/window_group.h"
#include "ipc/dispatch.h"
#include "ipc/messages.h"
#include "ipc/reply.h"

namespace orvane::host {
namespace {

using nlohmann::json;

constexpr std::string_view kMainWindow = "main";
constexpr std::string_view kPluginPrefix = "plugin:";

const std::string& invoke_key() {
    static const std::string key = [] {
        std::random_device source;
        std::string hex;
        for (int i = 0; i < 8; ++i) {
            char part[9];
            std::snprintf(part, sizeof part, "%08x", source());
            hex += part;
        }
        return hex;
    }();
    return key;
}

void drop(const char* why) { std::cerr << "[Bridge] " << why << "; the call was dropped" << std::endl; }

// scheme://host of the page now shown in the view.
std::string page_origin(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    const std::string text = uri ? uri : "";
    const size_t scheme_end = text.find("://");
    if (scheme_end == std::string::npos) return {};
    const size_t host_end = text.find_first_of("/?#", scheme_end + 3);
    return text.substr(0, host_end);
}

std::string window_label(WebKitWebView* view) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    const char* name = gtk_widget_is_toplevel(top) ? gtk_widget_get_name(top) : nullptr;
    return name ? name : "";
}

// Answers reach the page on the main thread, in the order they were posted.
std::function<void(ipc::Answer)> responder(WebKitWebView* view, long long call_id) {
    return [view, call_id](ipc::Answer answer) {
        post_to_main([view, call_id, answer = std::move(answer)] {
            const std::string value = answer.ok ? answer.text : ipc::json_text(answer.text);
            run_in_page(view, settle_script(call_id, answer.ok, value));
        });
    };
}

ipc::Payload payload_of(const json& message) {
    json payload = message.value("payload", json());
    if (!message.value("bytes", false) || !payload.is_array()) return payload;
    ipc::Bytes bytes;
    bytes.reserve(payload.size());
    for (const json& b : payload) {
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return payload;
        bytes.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    return bytes;
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return drop("a bridge message that is not text arrived");
    char* text = jsc_value_to_string(value);
    const json message = json::parse(text, nullptr, false);
    g_free(text);
    if (!message.is_object()) return drop("a bridge message that is not a call arrived");

    const json key = message.value("key", json());
    if (!key.is_string() || key.get<std::string>() != invoke_key()) {
        return drop("a call with a wrong invoke key arrived");
    }
    const json id = message.value("id", json());
    const json name = message.value("cmd", json());
    if (!id.is_number_integer() || !name.is_string()) return drop("a call without an id or a name arrived");

    ipc::Call call{name.get<std::string>(), payload_of(message), EventRegistry::shared().app_handle(),
                   responder(view, id.get<long long>())};
    const std::string label = window_label(view);
    const bool local_page = page_origin(view) == kAssetOrigin;
    if (call.name.starts_with(kPluginPrefix)) {
        // The window's one view carries the window's label.
        const char* uri = webkit_web_view_get_uri(view);
        return dispatch_plugin_command(std::move(call), {{label, label, {local_page, uri ? uri : ""}}, view});
    }
    if (label != kMainWindow || !local_page) {
        return call.respond(ipc::Answer::failure(ipc::not_allowed_message(call.name)));
    }
    if (!ipc::invoke_handler(std::move(call))) call.respond(ipc::Answer::failure(ipc::not_found_message(call.name)));
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_COMMITTED) EventRegistry::shared().clear();
}

void attach(WebKitWebView* view, WebKitUserContentManager* content, void*) {
    install_file_dialogs();
    EventRegistry::shared().set_view(view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

    const std::string channel(kBridgeChannel);
    const std::string signal = "script-message-received::" + channel;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), view);
    webkit_user_content_manager_register_script_message_handler(content, channel.c_str());

    const std::string source = bridge_script(invoke_key());
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    add_link_script(content);
    notify_resizes(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
    follow_title_drags(GTK_WIDGET(view));
}

}  // namespace

HostHooks bridge_hooks() { return HostHooks{attach, nullptr}; }

}  // namespace orvane::host
