/*
 * Routes a page's call to the body of a host command. The access check comes first; then the
 * call's name is split into group and command, looked up in a static table, and the body found
 * there runs either inline or on the shared worker pool. Refusals and results alike leave through
 * the call's responder. use_plugin_context has to run before the first dispatch, because the
 * access check goes straight through the stored pointer.
 */
#include "host/plugin_commands.h"

#include <array>
#include <span>
#include <string_view>

#include "config/app_config.h"
#include "host/app_group.h"
#include "host/event_group.h"
#include "host/fs_plugin.h"
#include "host/path_group.h"
#include "host/shell_plugin.h"
#include "host/window_group.h"
#include "ipc/messages.h"
#include "ipc/reply.h"
#include "ipc/worker_pool.h"

namespace orvane::host {
namespace {

// Borrowed, not owned: the context must outlive the calls, including those still queued on the
// worker pool.
const GeneratedContext* g_context = nullptr;

struct PluginGroup {
    std::string_view name;
    // A function instead of a span lets the table below be constexpr although the lists are
    // defined in other files.
    std::span<const PluginCommand> (*commands)();
};

std::span<const PluginCommand> none() { return {}; }

// The groups this host runs; image, menu and web view answer none of their commands, and there is no tray.
constexpr std::array<PluginGroup, 10> kGroups{{
    {"app", app_group_commands},
    {"event", event_group_commands},
    {"fs", fs_plugin_commands},
    {"image", none},
    {"menu", none},
    {"path", path_group_commands},
    {"resources", resources_group_commands},
    {"shell", shell_plugin_commands},
    {"webview", none},
    {"window", window_group_commands},
}};

// Writes `refusal` only when it returns null, with different texts for an unknown group and an
// unknown command of a known group. The pointer returned is kept until a worker uses it, so a
// group's list must have static storage.
const PluginCommand* find_command(std::string_view group, std::string_view command, std::string& refusal) {
    for (const PluginGroup& g : kGroups) {
        if (g.name != group) continue;
        for (const PluginCommand& c : g.commands())
            if (c.name == command) return &c;
        refusal = ipc::not_found_message(command);
        return nullptr;
    }
    refusal = "plugin " + std::string(group) + " not found";
    return nullptr;
}

ipc::Answer answer_of(const Result<nlohmann::json>& r) {
    return r ? ipc::Answer::success(ipc::json_text(r.value())) : ipc::Answer::failure(r.error());
}

}  // namespace

void use_plugin_context(const GeneratedContext& context) { g_context = &context; }

void dispatch_plugin_command(ipc::Call call, const PluginCaller& caller) {
    const acl::AccessDecision decision = g_context->access.check(call.name, caller.who);
    if (!decision.allowed()) return call.respond(ipc::Answer::failure(decision.refusal));

    constexpr std::string_view kPrefix = "plugin:";
    // "plugin:shell|execute" becomes "shell|execute": the bar is at 5, the group is "shell" and
    // the command "execute". The prefix is cut off by length and not compared, so callers must
    // pass only names that carry it. Without a bar the whole rest is the group and the command is
    // empty.
    const std::string_view rest = std::string_view(call.name).substr(kPrefix.size());
    const size_t bar = rest.find('|');
    const std::string_view group = rest.substr(0, bar);
    const std::string_view command = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
    std::string refusal;
    const PluginCommand* target = find_command(group, command, refusal);
    if (!target) return call.respond(ipc::Answer::failure(refusal));

    // Has to come before `run`, whose std::get would throw on a payload that is not JSON.
    if (!std::holds_alternative<nlohmann::json>(call.payload))
        return call.respond(ipc::Answer::failure(ipc::bytes_payload_message(command, "args")));
    const acl::CallScopes scopes = g_context->access.scopes_of_call(group, decision.kept);
    // The body sees the call under the command's own name, as the decoding messages name it.
    auto run = [target, scopes, view = caller.view](ipc::Call& outer, std::string command_name) {
        const ipc::Call inner{std::move(command_name), outer.payload, outer.app, {}};
        const auto& args = std::get<nlohmann::json>(inner.payload);
        outer.respond(ipc::answer_of_body([&] {
            return answer_of(target->body(PluginRequest{inner, inner.name, args, scopes, g_context, view}));
        }));
    };
    // Runs on the thread that called dispatch, with no switch to another one, so dispatch itself
    // must be called on the main thread.
    if (target->run_on == RunOn::MainThread) return run(call, std::string(command));
    ipc::WorkerPool::shared().submit(
        [call = std::move(call), run, name = std::string(command)]() mutable { run(call, std::move(name)); });
}

}  // namespace orvane::host
