/*
 * Starts a program through GLib's g_spawn_async and turns a GError into the module's own failure
 * value.
 */
#include "commands/launcher.h"

#include <glib.h>

namespace orvane::commands {

Status start_detached(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The array ends in a null pointer, and its other pointers borrow the strings of `argv`, which
    // outlive the call.
    args.push_back(nullptr);
    GError* error = nullptr;
    const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL);
    if (g_spawn_async(nullptr, args.data(), nullptr, flags, nullptr, nullptr, nullptr, &error)) return nullptr;
    const bool missing = error->domain == G_SPAWN_ERROR && error->code == G_SPAWN_ERROR_NOENT;
    // The message is copied into the failure before g_error_free releases it.
    Error failure = fail(missing ? "program not found" : error->message);
    g_error_free(error);
    return failure;
}

}  // namespace orvane::commands
