#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/access_table.h"
#include "config/asset_store.h"

namespace orvane {

struct WindowConfig {
    std::string label;
    std::string url;
    std::string title;
    double width;
    double height;
    double min_width;
    double min_height;
    bool center;
    bool decorations;
    bool drag_drop_enabled;
    bool accept_first_mouse;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool visible = true;
    bool incognito = false;
};

struct BuildConfig {
    std::string dev_url;        // recorded for development builds only
    std::string frontend_dist;  // relative to the configuration directory
};

struct BundleConfig {
    std::vector<std::string> icons;
};

struct SecurityConfig {
    bool content_security_policy = false;
    std::vector<std::string> asset_protocol_scope;  // empty: every disk path refused
};

struct SemanticVersion {
    unsigned major, minor, patch;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string crate_name;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    BuildConfig build;
    BundleConfig bundle;
    SecurityConfig security;
    std::map<std::string, std::string> plugins;  // plug-in name -> JSON text of its section
};

struct GeneratedContext {
    AppConfig config;
    PackageInfo package;
    std::span<const uint8_t, 4096> default_window_icon;  // 32x32 RGBA, rows from the top
    const AssetStore* assets;
    acl::AccessControl access;  // the permission catalog and the main window's access table
};

// Builds every value directly; reads nothing from the disk.
GeneratedContext create_generated_context();

inline constexpr std::string_view kAssetScheme = "orvane";
inline constexpr std::string_view kAssetOrigin = "orvane://localhost";

}  // namespace orvane
