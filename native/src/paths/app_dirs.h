#pragma once

#include <filesystem>
#include <string_view>

namespace orvane::paths {

// XDG base folders with their documented fallbacks under the home folder.
std::filesystem::path xdg_data_home();
std::filesystem::path xdg_config_home();
std::filesystem::path xdg_cache_home();
std::filesystem::path xdg_state_home();
std::filesystem::path home_dir();

inline constexpr std::string_view kAppIdentifier = "com.orvane.app";

std::filesystem::path app_data_dir();   // <data home>/com.orvane.app
std::filesystem::path app_cache_dir();  // <cache home>/com.orvane.app

}  // namespace orvane::paths
