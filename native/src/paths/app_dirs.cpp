/*
 * Works out per-user folders from the environment, read afresh on every call; nothing is created
 * on disk. The app's folders build on the XDG ones, which in turn fall back to home_dir().
 */
#include "paths/app_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace orvane::paths {

// A non-empty HOME wins even when relative; the password entry comes next, and the root folder is
// the last resort.
std::filesystem::path home_dir() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

namespace {

// The XDG rules ignore relative values.
std::filesystem::path from_env(const char* var, const char* fallback) {
    // Unset, empty and relative values all fall through: XDG_CACHE_HOME=cache gives <home>/.cache.
    if (const char* v = std::getenv(var); v && *v == '/') return v;
    return home_dir() / fallback;
}

}  // namespace

std::filesystem::path xdg_data_home() { return from_env("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path xdg_config_home() { return from_env("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path xdg_cache_home() { return from_env("XDG_CACHE_HOME", ".cache"); }
std::filesystem::path xdg_state_home() { return from_env("XDG_STATE_HOME", ".local/state"); }

std::filesystem::path app_data_dir() { return xdg_data_home() / kAppIdentifier; }
std::filesystem::path app_cache_dir() { return xdg_cache_home() / kAppIdentifier; }
std::filesystem::path app_webview_data_dir() { return app_data_dir() / "webview"; }
std::filesystem::path app_webview_cache_dir() { return app_cache_dir() / "webview"; }
// The data home comes from the caller, and the folder name here is not kAppIdentifier.
std::filesystem::path update_log_dir(const std::filesystem::path& data_home) { return data_home / "Orvane" / "logs"; }

}  // namespace orvane::paths
