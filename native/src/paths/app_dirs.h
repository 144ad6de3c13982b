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

// The web view's own storage (local storage, IndexedDB, its settings) and its cache.
std::filesystem::path app_webview_data_dir();   // <app data>/webview
std::filesystem::path app_webview_cache_dir();  // <app cache>/webview

// Where the update commands keep their log, below a data home.
std::filesystem::path update_log_dir(const std::filesystem::path& data_home);

}  // namespace orvane::paths
