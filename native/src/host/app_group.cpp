/*
 * Answers four read-only queries about the application: three copy a field of the configuration
 * reached through the request's context, and one joins WebKitGTK's version numbers. The functions
 * are reached through one table, which leaves here as a span over static storage, so it stays
 * valid while the program runs.
 */
#include "host/app_group.h"

#include <webkit2/webkit2.h>

#include <array>
#include <string>

#include "config/app_config.h"

namespace orvane::host {
namespace {

Result<nlohmann::json> name(const PluginRequest& r) { return nlohmann::json(r.context->config.product_name); }
Result<nlohmann::json> version(const PluginRequest& r) { return nlohmann::json(r.context->config.version); }
Result<nlohmann::json> identifier(const PluginRequest& r) { return nlohmann::json(r.context->config.identifier); }

// The host is this program's own layer over WebKitGTK; the toolkit's version is what it runs on.
Result<nlohmann::json> host_version(const PluginRequest&) {
    // Asked of the loaded library, not taken from its headers: 2, 44 and 1 give "2.44.1".
    return nlohmann::json(std::to_string(webkit_get_major_version()) + "." +
                          std::to_string(webkit_get_minor_version()) + "." +
                          std::to_string(webkit_get_micro_version()));
}

constexpr std::array<PluginCommand, 4> kCommands{{
    {"identifier", RunOn::Worker, identifier},
    {"name", RunOn::Worker, name},
    {acl::kHostVersionCommand, RunOn::Worker, host_version},
    {"version", RunOn::Worker, version},
}};

}  // namespace

std::span<const PluginCommand> app_group_commands() { return kCommands; }

}  // namespace orvane::host
