#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace orvane::commands::builder {

// Type name ("ov-" and the folder name) -> the folder's path below the root.
using ComponentMap = std::map<std::string, std::string>;

// The library scan; every relative path is taken from `working_dir`, the
// process's working folder in the command rows.
Result<ComponentMap> scan_component_library(const std::filesystem::path& working_dir);

Result<nlohmann::json> get_component_templates(const std::vector<std::string>& componentTypes,
                                               const std::filesystem::path& working_dir);

Result<nlohmann::json> get_available_components(const std::filesystem::path& working_dir);

}  // namespace orvane::commands::builder
