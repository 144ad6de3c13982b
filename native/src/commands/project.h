#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace orvane::commands {

Status save_project_file(std::string file_path, std::string content);
Result<nlohmann::json> read_project_file(std::string file_path);

}  // namespace orvane::commands
