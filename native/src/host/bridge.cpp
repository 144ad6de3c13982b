#include "host/bridge.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/log.h"
#include "config/app_config.h"
#include "host/bridge_script.h"
#include "host/event_registry.h"
#include "host/file_dialogs.h"
#include "host/guarded.h"
#include "host/main_thread.h"
#include "host/navigation.h"
#include "host/plugin_commands.h"
#include "host/window_group.h"
#include "ipc/call_decode.h"
#include "ipc/decode.h"
#include "ipc/dispatch.h"
#include "ipc/messages.h"
#include "ipc/reply.h"
#include "ipc/worker_pool.h"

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

// scheme://host of the page now shown in the view.
std::string page_origin(const std::string& text) {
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

// The reply of one call, answered once, on the main thread; a reply left over when the window is
// gone stays untouched. Shared, so that whoever finds the call unanswered after a fault can still
// answer it from any thread.
struct PendingReply {
    explicit PendingReply(WebKitScriptMessageReply* r) : reply(r) {}
    WebKitScriptMessageReply* reply;
    std::atomic<bool> settled{false};
};
using Reply = std::shared_ptr<PendingReply>;

// Without a text the call is never answered, as a dropped call is. The reply's text travels in
// the reply's message form, so the host makes no script value of its own: values made in this
// process's script engine, in a context of its own or in the one a call arrived in, damaged the
// engine's memory over long sessions (large files, long builds), and the program crashed when the
// engine later let a context go. The bridge world reads both forms alike.
void settle(const Reply& pending, std::optional<std::string> text) {
    if (pending->settled.exchange(true)) return;
    post_to_main([pending, text = std::move(text)] {
        if (text) {
            webkit_script_message_reply_return_error_message(pending->reply, text->c_str());
        }
        webkit_script_message_reply_unref(pending->reply);
    });
}

void refuse(const Reply& pending, const std::string& message) {
    settle(pending, reply_text(false, ipc::json_text(message)));
}

void drop(const Reply& pending, const std::string& why) {
    log::line(log::Level::warn, "[Bridge] " + why + "; the call was dropped");
    settle(pending, std::nullopt);
}

std::function<void(ipc::Answer)> responder(const Reply& pending) {
    return [pending](ipc::Answer answer) {
        settle(pending, reply_text(answer.ok, answer.ok ? answer.text : ipc::json_text(answer.text)));
    };
}

// One call as it came in, with what the main thread knew of the view it came from.
struct Arrival {
    std::string text;
    std::string label;
    std::string uri;
    bool local_page;
    WebKitWebView* view;
    ipc::AppHandle app;
    Reply reply;
};

const std::string& call_head() {
    static const std::string head = ipc::call_head(invoke_key());
    return head;
}

// The key and the view's page are checked although only the bridge world of a top-level app page
// can post on the channel.
void route_checked(Arrival& arrival) {
    ipc::CallDecoding decoded = ipc::decode_call(arrival.text, invoke_key());
    if (const auto* dropped = std::get_if<ipc::DroppedCall>(&decoded)) return drop(arrival.reply, dropped->why);
    if (const auto* refused = std::get_if<ipc::RefusedCall>(&decoded)) return refuse(arrival.reply, refused->message);
    auto& wanted = std::get<ipc::DecodedCall>(decoded);

    ipc::Call call{std::move(wanted.name), std::move(wanted.payload), std::move(arrival.app), responder(arrival.reply)};
    if (call.name.starts_with(kPluginPrefix)) {
        // The window's one view carries the window's label.
        const std::string& label = arrival.label;
        dispatch_plugin_command(std::move(call), {{label, label, {arrival.local_page, arrival.uri}}, arrival.view});
    } else if (arrival.label != kMainWindow || !arrival.local_page) {
        call.respond(ipc::Answer::failure(ipc::not_allowed_message(call.name)));
    } else if (!ipc::invoke_handler(std::move(call))) {
        call.respond(ipc::Answer::failure(ipc::not_found_message(call.name)));
    }
}

// A fault while a call is read or handed on still answers it, with the fault's text.
void route(Arrival arrival) {
    const Reply reply = arrival.reply;
    try {
        route_checked(arrival);
    } catch (const std::exception& e) {
        log_fault("routing a call");
        refuse(reply, e.what());
    }
}

// How the bridge world script begins the text of a host command's call.
const std::string& host_command_head() {
    static const std::string head = call_head() + "\"cmd\":\"" + std::string(kPluginPrefix);
    return head;
}

// Calls that came in during one turn of the main loop; they go to the workers together, with one
// wake at most, at the end of the turn.
std::vector<std::function<void()>>& arrived() {
    static auto* calls = new std::vector<std::function<void()>>();
    return *calls;
}

gboolean hand_over(gpointer) {
    std::vector<std::function<void()>> batch;
    batch.swap(arrived());
    ipc::WorkerPool::shared().submit_all(std::move(batch));
    return G_SOURCE_REMOVE;
}

// The host's own commands keep the order they were sent in (window and event bodies run here);
// an application command is read and checked on a worker, so a large call never holds up the
// window.
void take(Arrival arrival) {
    if (arrival.text.starts_with(host_command_head())) return route(std::move(arrival));
    if (arrived().empty()) g_idle_add_full(G_PRIORITY_DEFAULT, guarded<hand_over>, nullptr, nullptr);
    arrived().push_back([arrival = std::move(arrival)]() mutable { route(std::move(arrival)); });
}

// Appends the UTF-8 of a string value, as bytes: a text after a call's JSON may hold a NUL, which a
// C string would end at.
void append_text(std::string& text, JSCValue* value) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (chars) text.append(chars, size);
    g_bytes_unref(bytes);
}

// A call arrives as its text, or as its JSON beside the text of its `textMember`: the call's text is
// then the JSON, a line break and that text, the one form the decoder reads.
std::optional<std::string> call_text(JSCValue* value) {
    std::string text;
    if (jsc_value_is_string(value)) {
        append_text(text, value);
        return text;
    }
    if (!jsc_value_is_array(value)) return std::nullopt;
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const bool pair = jsc_value_is_number(length) && jsc_value_to_double(length) == 2;
    g_object_unref(length);
    if (!pair) return std::nullopt;
    JSCValue* parts[] = {jsc_value_object_get_property_at_index(value, 0),
                         jsc_value_object_get_property_at_index(value, 1)};
    const bool texts = jsc_value_is_string(parts[0]) && jsc_value_is_string(parts[1]);
    if (texts) {
        append_text(text, parts[0]);
        text.push_back('\n');
        append_text(text, parts[1]);
    }
    for (JSCValue* part : parts) g_object_unref(part);
    if (!texts) return std::nullopt;
    return text;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    std::optional<std::string> text = call_text(value);
    if (!text) {
        log::line(log::Level::warn, "[Bridge] a bridge message that is not text arrived; the call was dropped");
        return TRUE;
    }
    auto* view = static_cast<WebKitWebView*>(data);
    const auto pending = std::make_shared<PendingReply>(webkit_script_message_reply_ref(reply));
    try {
        const char* shown = webkit_web_view_get_uri(view);
        std::string uri = shown ? shown : "";
        const bool local_page = page_origin(uri) == kAssetOrigin;
        take({std::move(*text), window_label(view), std::move(uri), local_page, view,
              EventRegistry::shared().app_handle(), pending});
    } catch (const std::exception& e) {
        log_fault("taking a call");
        refuse(pending, e.what());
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
    g_signal_connect(view, "load-changed", G_CALLBACK(guarded<on_load_changed>), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(guarded<on_page_gone>), nullptr);
    g_signal_connect(view, "destroy", G_CALLBACK(guarded<on_view_destroyed>), nullptr);

    const std::string channel(kBridgeChannel);
    const std::string world(kBridgeWorld);
    const std::string signal = "script-message-with-reply-received::" + channel;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(guarded<on_message>), view);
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
