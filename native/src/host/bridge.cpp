#include "host/bridge.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <random>
#include <string>

#include "common/log.h"
#include "config/app_config.h"
#include "host/bridge_script.h"
#include "host/event_registry.h"
#include "host/file_dialogs.h"
#include "host/main_thread.h"
#include "host/navigation.h"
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

// A dropped call is never answered.
gboolean drop(const char* why) {
    log::line(log::Level::warn, std::string("[Bridge] ") + why + "; the call was dropped");
    return TRUE;
}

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

// The reply of one call. The host answers it on the main thread, where its value is made in the
// script context the call came from; a reply left over when the window is gone stays untouched.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

std::function<void(ipc::Answer)> responder(WebKitScriptMessageReply* reply, JSCContext* context) {
    auto* pending = new PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))};
    return [pending](ipc::Answer answer) {
        post_to_main([pending, answer = std::move(answer)] {
            const std::string text = reply_text(answer.ok, answer.ok ? answer.text : ipc::json_text(answer.text));
            JSCValue* value = jsc_value_new_string(pending->context, text.c_str());
            webkit_script_message_reply_return_value(pending->reply, value);
            g_object_unref(value);
            webkit_script_message_reply_unref(pending->reply);
            g_object_unref(pending->context);
            delete pending;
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

// Only the bridge world of a top-level app page can post here (the channel lives in that world
// alone); the key and the view's page are checked all the same.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    if (!jsc_value_is_string(value)) return drop("a bridge message that is not text arrived");
    char* text = jsc_value_to_string(value);
    const json message = json::parse(text, nullptr, false);
    g_free(text);
    if (!message.is_object()) return drop("a bridge message that is not a call arrived");

    const json key = message.value("key", json());
    if (!key.is_string() || key.get<std::string>() != invoke_key()) {
        return drop("a call with a wrong invoke key arrived");
    }
    const json name = message.value("cmd", json());
    if (!name.is_string()) return drop("a call without a name arrived");

    ipc::Call call{name.get<std::string>(), payload_of(message), EventRegistry::shared().app_handle(),
                   responder(reply, jsc_value_get_context(value))};
    const std::string label = window_label(view);
    const char* uri = webkit_web_view_get_uri(view);
    const bool local_page = page_origin(view) == kAssetOrigin;
    if (call.name.starts_with(kPluginPrefix)) {
        // The window's one view carries the window's label.
        dispatch_plugin_command(std::move(call), {{label, label, {local_page, uri ? uri : ""}}, view});
    } else if (label != kMainWindow || !local_page) {
        call.respond(ipc::Answer::failure(ipc::not_allowed_message(call.name)));
    } else if (!ipc::invoke_handler(std::move(call))) {
        call.respond(ipc::Answer::failure(ipc::not_found_message(call.name)));
    }
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_COMMITTED) EventRegistry::shared().clear();
}

// A page that is gone can no longer agree to close the window.
void on_page_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) { EventRegistry::shared().clear(); }

// Once the view is destroyed (the window closed) no reply or event may reach it, even while
// the main loop is still winding down.
void on_view_destroyed(GtkWidget*, gpointer) {
    close_main_queue();
    EventRegistry::shared().clear();
    EventRegistry::shared().set_view(nullptr);
}

void attach(WebKitWebView* view, WebKitUserContentManager* content, void*) {
    install_file_dialogs();
    EventRegistry::shared().set_view(view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_page_gone), nullptr);
    g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), nullptr);

    const std::string channel(kBridgeChannel);
    const std::string world(kBridgeWorld);
    const std::string signal = "script-message-with-reply-received::" + channel;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), view);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(), world.c_str());

    const std::string pattern(kAppPagePattern);
    const char* app_pages[] = {pattern.c_str(), nullptr};
    const std::string page = page_script();
    const std::string bridge = bridge_world_script(invoke_key());
    for (WebKitUserScript* script :
         {webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, app_pages, nullptr),
          webkit_user_script_new_for_world(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), app_pages,
                                           nullptr)}) {
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    guard_navigation(view);
    GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    notify_resizes(window);
    ask_page_before_closing(window);
    follow_title_drags(GTK_WIDGET(view));
}

}  // namespace

HostHooks bridge_hooks() { return HostHooks{attach, nullptr}; }

}  // namespace orvane::host
