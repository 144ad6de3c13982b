#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace orvane::commands::builder {

Result<nlohmann::json> save_build_result(const std::string& distPath, const std::string& projectName);

// Whether a resolved folder is one the user chose for results.
using ChosenFolder = std::function<bool(const std::filesystem::path&)>;

// Replaces targetPath by a copy of distPath. Refused before anything is
// removed: a distPath that does not lie inside `temp_root`; a target that is,
// holds or lies inside distPath, or that is not a "<name>_dist" folder
// directly inside an existing folder that `chosen` admits.
Result<nlohmann::json> copy_build_result(const std::string& distPath, const std::string& targetPath,
                                         const Result<std::filesystem::path>& temp_root, const ChosenFolder& chosen);

// Removes each listed folder whose own location (a link as itself) lies
// strictly inside `temp_root`, unless another running program holds an update
// there; with a refused root nothing lies inside it.
nlohmann::json cleanup_build_temp(const std::vector<std::string>& tempPaths,
                                  const Result<std::filesystem::path>& temp_root);

// The cache root's figures: entries are folders named "node_modules_...".
nlohmann::json get_npm_cache_stats(const std::filesystem::path& cache_root);

// The figures of a cache root that does not exist.
nlohmann::json missing_cache_stats(const std::filesystem::path& cache_root);

Result<nlohmann::json> clear_npm_cache(const std::filesystem::path& cache_root);

}  // namespace orvane::commands::builder
