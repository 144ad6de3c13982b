#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace orvane::commands::builder {

inline constexpr std::string_view kCacheFolderName = "orvane_npm_cache";
inline constexpr std::string_view kCacheEntryPrefix = "node_modules_";

// The text the fingerprint is taken of: the "dependencies" members, then the
// "devDependencies" members with "dev-", each as name ":" compact value.
std::string fingerprint_input(const nlohmann::json& package);

// SipHash-1-3 with the zero key over the text's bytes and a 0xFF byte.
std::uint64_t text_hash(std::string_view text);

// The fingerprint of a package.json text, or "解析package.json失败: ..."
// when it is not JSON (a byte-order mark counts as not JSON).
Result<std::uint64_t> dependency_fingerprint(std::string_view package_json_text);

// True when node_modules (and package-lock.json) came from a usable entry.
bool restore_node_modules_cache(const std::filesystem::path& cache_root, const std::filesystem::path& project);

// Files the project's node_modules as the entry of its fingerprint, unless
// an entry exists already. The copy is made under a staging name outside the
// entry namespace and renamed into place only when complete.
void save_node_modules_cache(const std::filesystem::path& cache_root, const std::filesystem::path& project);

}  // namespace orvane::commands::builder
