#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "ipc/event_sink.h"

namespace orvane::commands {

// The builder's command entries: decoded arguments in, the reply out. They
// add what the bodies take from the process: the settings, the private temp
// root with the node_modules cache and the working folder.
Result<nlohmann::json> check_build_environment();
Result<nlohmann::json> npm_install_dependencies(ipc::AppHandle app, std::string project_path,
                                                std::optional<bool> use_chinese_registry,
                                                std::optional<std::vector<std::string>> extra_args);
// enableChunking, keepLogVisible and showDetailedProgress are decoded and never read.
Result<nlohmann::json> build_vue_project(ipc::AppHandle app, std::string project_path,
                                         std::optional<bool> use_chinese_registry,
                                         std::optional<std::string> build_mode, std::optional<bool> enable_chunking,
                                         std::optional<bool> use_node_modules_cache,
                                         std::optional<bool> keep_log_visible,
                                         std::optional<bool> show_detailed_progress);
Result<nlohmann::json> get_component_templates(std::vector<std::string> component_types);
Result<nlohmann::json> get_available_components();
Result<nlohmann::json> get_npm_cache_stats();
Result<nlohmann::json> clear_npm_cache();
Result<nlohmann::json> save_build_result(std::string dist_path, std::string project_name);
Result<nlohmann::json> copy_build_result(std::string dist_path, std::string target_path);
Result<nlohmann::json> cleanup_build_temp(std::vector<std::string> temp_paths);

}  // namespace orvane::commands
