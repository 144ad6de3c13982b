#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orvane::paths {

// The folders a page may name, numbered as the page's path API numbers them.
enum class BaseDirectory {
    Audio = 1,
    Cache,
    Config,
    Data,
    LocalData,
    Document,
    Download,
    Picture,
    Public,
    Video,
    Resource,
    Temp,
    AppConfig,
    AppData,
    AppLocalData,
    AppCache,
    AppLog,
    Desktop,
    Executable,
    Font,
    Home,
    Runtime,
    Template,
};

std::optional<BaseDirectory> base_directory_from_number(long long number);

// The base directory a path-pattern variable such as "APPCACHE" stands for.
std::optional<BaseDirectory> base_directory_of_variable(std::string_view variable);

// Absent when the folder is not known on this system (an unset user folder, no runtime folder).
std::optional<std::filesystem::path> resolve_base_directory(BaseDirectory dir);

// The user's download folder: the one the user's folder settings name (`configured`), else
// "Downloads" in the home folder when that is a folder, else the home folder itself.
std::filesystem::path download_folder_of(const std::optional<std::filesystem::path>& configured,
                                         const std::filesystem::path& home);
// The same for this process's user.
std::filesystem::path download_folder();

}  // namespace orvane::paths
