#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::acl {

// Null, boolean, number, string, list or map; maps keep their keys in ascending order.
using ScopeValue = nlohmann::json;

struct Permission {
    std::string identifier;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::string> description;
    std::optional<std::vector<ScopeValue>> allowed_scope;
    std::optional<std::vector<ScopeValue>> denied_scope;
    std::optional<std::vector<uint8_t>> platforms;
    uint64_t version = 0;  // 0: none
};

struct PermissionSet {
    std::string identifier;
    std::string description;
    // Local identifiers inside the same manifest, qualified names for other manifests.
    std::vector<std::string> permissions;
};

struct PermissionManifest {
    std::optional<PermissionSet> default_set;
    std::optional<ScopeValue> global_scope_schema;
    std::map<std::string, Permission, std::less<>> permissions;
    std::map<std::string, PermissionSet, std::less<>> permission_sets;
};

// The app group's command that reports the version of the host itself: the web view toolkit it runs on.
inline constexpr std::string_view kHostVersionCommand = "toolkit_version";

using PermissionCatalog = std::map<std::string, PermissionManifest, std::less<>>;

// The twelve manifests of the host's command groups and the two plug-ins.
PermissionCatalog build_permission_catalog();

const PermissionManifest* find_manifest(const PermissionCatalog& catalog, std::string_view key);
const Permission* find_permission(const PermissionManifest& manifest, std::string_view identifier);
const PermissionSet* find_permission_set(const PermissionManifest& manifest, std::string_view identifier);

struct QualifiedName {
    std::string_view manifest;
    std::string_view local;
};

// Local identifiers hold no colon, so the manifest key is everything before the last one.
std::optional<QualifiedName> split_qualified_name(std::string_view name);

struct CatalogItem {
    const Permission* permission = nullptr;
    const PermissionSet* set = nullptr;
};

// "default" names the manifest's default set; any other local identifier a permission or a set.
CatalogItem find_qualified(const PermissionCatalog& catalog, std::string_view qualified_name);

}  // namespace orvane::acl
