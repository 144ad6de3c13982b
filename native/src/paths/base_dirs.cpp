/*
 * Turns a base directory, given as a number or as a variable name, into a path on this system.
 * Both lookups yield a BaseDirectory, which resolve_base_directory then maps to an XDG folder, a
 * GLib user folder or a place found at run time. No value means the folder is unknown here, and
 * callers must handle that; paths are not checked for existence, apart from the Downloads
 * fallback.
 */
#include "paths/base_dirs.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "paths/app_dirs.h"

namespace orvane::paths {
namespace {

// GLib owns the string and gives null for a folder that is not configured; the path made here is a
// copy, so nothing is freed.
std::optional<std::filesystem::path> user_dir(GUserDirectory which) {
    if (const char* d = g_get_user_special_dir(which)) return std::filesystem::path(d);
    return std::nullopt;
}

// Unlike the xdg_ functions this has no fallback: an unset, empty or relative value gives nothing,
// and the caller decides what follows.
std::optional<std::filesystem::path> absolute_env(const char* var) {
    if (const char* v = std::getenv(var); v && *v == '/') return std::filesystem::path(v);
    return std::nullopt;
}

std::filesystem::path app_config_dir() { return xdg_config_home() / kAppIdentifier; }

// Names are matched whole and case-sensitively, without any leading sign. The array size is
// written out, so a new row needs the 23 raised too.
constexpr std::array<std::pair<std::string_view, BaseDirectory>, 23> kVariables{{
    {"APPCACHE", BaseDirectory::AppCache}, {"APPCONFIG", BaseDirectory::AppConfig},
    {"APPDATA", BaseDirectory::AppData},   {"APPLOCALDATA", BaseDirectory::AppLocalData},
    {"APPLOG", BaseDirectory::AppLog},     {"AUDIO", BaseDirectory::Audio},
    {"CACHE", BaseDirectory::Cache},       {"CONFIG", BaseDirectory::Config},
    {"DATA", BaseDirectory::Data},         {"DESKTOP", BaseDirectory::Desktop},
    {"DOCUMENT", BaseDirectory::Document}, {"DOWNLOAD", BaseDirectory::Download},
    {"EXE", BaseDirectory::Executable},    {"FONT", BaseDirectory::Font},
    {"HOME", BaseDirectory::Home},         {"LOCALDATA", BaseDirectory::LocalData},
    {"PICTURE", BaseDirectory::Picture},   {"PUBLIC", BaseDirectory::Public},
    {"RESOURCE", BaseDirectory::Resource}, {"RUNTIME", BaseDirectory::Runtime},
    {"TEMP", BaseDirectory::Temp},         {"TEMPLATE", BaseDirectory::Template},
    {"VIDEO", BaseDirectory::Video},
}};

}  // namespace

// Takes both inputs as arguments, so the choice depends only on them and on the disk. With nothing
// configured and home /home/u, the result is /home/u/Downloads if that is a folder, else /home/u.
std::filesystem::path download_folder_of(const std::optional<std::filesystem::path>& configured,
                                         const std::filesystem::path& home) {
    if (configured && !configured->empty()) return *configured;
    std::error_code ec;
    // The error code keeps a failed lookup from throwing; it then counts as no such folder.
    if (std::filesystem::is_directory(home / "Downloads", ec)) return home / "Downloads";
    return home;
}

std::filesystem::path download_folder() { return download_folder_of(user_dir(G_USER_DIRECTORY_DOWNLOAD), home_dir()); }

// Only the two ends are checked, so this relies on Audio being the lowest value and Template the
// highest. A new enumerator outside them would be refused here.
std::optional<BaseDirectory> base_directory_from_number(long long number) {
    if (number < static_cast<long long>(BaseDirectory::Audio) ||
        number > static_cast<long long>(BaseDirectory::Template))
        return std::nullopt;
    return static_cast<BaseDirectory>(number);
}

std::optional<BaseDirectory> base_directory_of_variable(std::string_view variable) {
    for (const auto& [name, dir] : kVariables)
        if (name == variable) return dir;
    return std::nullopt;
}

// The user folders may be absent, while the XDG ones always resolve through their fallbacks.
// Download also always has a value, since download_folder() ends at the home folder.
std::optional<std::filesystem::path> resolve_base_directory(BaseDirectory dir) {
    switch (dir) {
        case BaseDirectory::Audio:
            return user_dir(G_USER_DIRECTORY_MUSIC);
        case BaseDirectory::Cache:
            return xdg_cache_home();
        case BaseDirectory::Config:
            return xdg_config_home();
        // Data and LocalData share one folder here, as do AppData and AppLocalData below.
        case BaseDirectory::Data:
        case BaseDirectory::LocalData:
            return xdg_data_home();
        case BaseDirectory::Document:
            return user_dir(G_USER_DIRECTORY_DOCUMENTS);
        case BaseDirectory::Download:
            return download_folder();
        case BaseDirectory::Picture:
            return user_dir(G_USER_DIRECTORY_PICTURES);
        case BaseDirectory::Public:
            return user_dir(G_USER_DIRECTORY_PUBLIC_SHARE);
        case BaseDirectory::Video:
            return user_dir(G_USER_DIRECTORY_VIDEOS);
        case BaseDirectory::Resource: {
            std::error_code ec;
            // The link names the running binary itself, whatever the working folder or the way it
            // was started; resources are looked for beside it.
            const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
            if (ec) return std::nullopt;
            return exe.parent_path();
        }
        case BaseDirectory::Temp: {
            std::error_code ec;
            // Fails, rather than throws, when the temporary folder named by the environment is not
            // an existing directory.
            std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
            if (ec) return std::nullopt;
            return tmp;
        }
        case BaseDirectory::AppConfig:
            return app_config_dir();
        case BaseDirectory::AppData:
        case BaseDirectory::AppLocalData:
            return app_data_dir();
        case BaseDirectory::AppCache:
            return app_cache_dir();
        case BaseDirectory::AppLog:
            return xdg_state_home() / kAppIdentifier / "logs";
        case BaseDirectory::Desktop:
            return user_dir(G_USER_DIRECTORY_DESKTOP);
        case BaseDirectory::Executable:
            return absolute_env("XDG_BIN_HOME").value_or(home_dir() / ".local" / "bin");
        case BaseDirectory::Font:
            return xdg_data_home() / "fonts";
        case BaseDirectory::Home:
            return home_dir();
        case BaseDirectory::Runtime:
            // No substitute is made up for the runtime folder: without an absolute value there is
            // none.
            return absolute_env("XDG_RUNTIME_DIR");
        case BaseDirectory::Template:
            return user_dir(G_USER_DIRECTORY_TEMPLATES);
    }
    // Reached only by a value that matches no case, such as a gap in the numbers that the range
    // check let through.
    return std::nullopt;
}

}  // namespace orvane::paths
