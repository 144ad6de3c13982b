#include "host/plugin_commands.h"

#include <span>
#include <string_view>

#include "host/event_registry.h"
#include "ipc/messages.h"
#include "ipc/wrapper.h"

namespace orvane::host {
namespace {

using ipc::Answer;
using ipc::Call;

Result<std::uint32_t> event_listen(std::string event, std::uint32_t handler) {
    return EventRegistry::shared().listen(event, handler);
}

Status event_unlisten(std::string event, std::uint32_t event_id) {
    EventRegistry::shared().unlisten(event, event_id);
    return nullptr;
}

struct GroupCommand {
    std::string_view name;
    Answer (*run)(const Call& call);
};

constexpr GroupCommand kEventGroup[] = {
    {"listen", [](const Call& c) { return ipc::run_command(c, event_listen, ipc::Text{"event"}, ipc::Unsigned32{"handler"}); }},
    {"unlisten", [](const Call& c) { return ipc::run_command(c, event_unlisten, ipc::Text{"event"}, ipc::Unsigned32{"eventId"}); }},
};

Answer run_in_group(std::span<const GroupCommand> group, const Call& call, std::string_view command) {
    for (const GroupCommand& row : group) {
        if (row.name == command) return row.run(call);
    }
    return Answer::failure(ipc::not_found_message(command));
}

}  // namespace

void dispatch_plugin_command(Call call) {
    constexpr std::string_view kPrefix = "plugin:";
    const std::string_view full = call.name;
    const std::string_view rest = full.substr(kPrefix.size());
    const size_t bar = rest.find('|');
    const std::string_view group = rest.substr(0, bar);
    const std::string_view command = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);

    // The decoders name the command after the "|".
    Call inner = call;
    inner.name = std::string(command);
    Answer answer = group == "event" ? run_in_group(kEventGroup, inner, command)
                                     : Answer::failure("plugin " + std::string(group) + " not found");
    call.respond(std::move(answer));
}

}  // namespace orvane::host
