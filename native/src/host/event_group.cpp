/*
 * Lets the page add and remove event listeners and send events to itself, with the shared
 * EventRegistry doing the work. Each handler reads its named arguments first and returns on the
 * first bad one, before the registry is touched. The number that listen replies with is the
 * registry's own id, and the page must send it back as eventId to unlisten. All four run on the
 * main thread, as the registry requires.
 */
#include "host/event_group.h"

#include <array>

#include "config/app_config.h"
#include "host/event_registry.h"

namespace orvane::host {
namespace {

Result<nlohmann::json> listen(const PluginRequest& r) {
    auto event = text_arg(r, "event");
    if (!event) return fail(event.error());
    auto handler = unsigned32_arg(r, "handler");
    if (!handler) return fail(handler.error());
    return nlohmann::json(EventRegistry::shared().listen(event.value(), handler.value()));
}

Result<nlohmann::json> unlisten(const PluginRequest& r) {
    auto event = text_arg(r, "event");
    if (!event) return fail(event.error());
    auto id = unsigned32_arg(r, "eventId");
    if (!id) return fail(id.error());
    // An unknown event or id changes nothing, and the page still gets null.
    EventRegistry::shared().unlisten(event.value(), id.value());
    return nlohmann::json(nullptr);
}

Result<nlohmann::json> emit(const PluginRequest& r) {
    auto event = text_arg(r, "event");
    if (!event) return fail(event.error());
    EventRegistry::shared().deliver(event.value(), r.args.value("payload", nlohmann::json()));
    return nlohmann::json(nullptr);
}

// The one window and its one view are the only targets there are.
bool targets_main(const PluginRequest& r, const nlohmann::json& target) {
    // A plain string is compared with the window's label.
    if (target.is_string()) return target.get<std::string>() == r.context->config.windows.front().label;
    if (!target.is_object()) return false;
    // "Any" matches without a look at the label.
    if (target.value("kind", "") == "Any") return true;
    return target.value("label", "") == r.context->config.windows.front().label;
}

Result<nlohmann::json> emit_to(const PluginRequest& r) {
    auto event = text_arg(r, "event");
    if (!event) return fail(event.error());
    // A missing target becomes null, which matches nothing: the event is dropped, yet the reply is
    // the same null.
    if (targets_main(r, r.args.value("target", nlohmann::json())))
        EventRegistry::shared().deliver(event.value(), r.args.value("payload", nlohmann::json()));
    return nlohmann::json(nullptr);
}

constexpr std::array<PluginCommand, 4> kCommands{{
    {"emit", RunOn::MainThread, emit},
    {"emit_to", RunOn::MainThread, emit_to},
    {"listen", RunOn::MainThread, listen},
    {"unlisten", RunOn::MainThread, unlisten},
}};

}  // namespace

std::span<const PluginCommand> event_group_commands() { return kCommands; }

}  // namespace orvane::host
