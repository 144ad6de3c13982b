#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "ipc/event_sink.h"

namespace orvane::commands::builder {

// The package-registry mirror handed to npm install with the China-registry
// option: the setting ORVANE_NPM_REGISTRY_MIRROR when it holds an https
// address; without one npm keeps its own registry.
std::optional<std::string> registry_mirror_setting();

// Sends one "build-log" line; a lost event never fails the caller.
void emit_build_log(ipc::EventSink& app, const std::string& message, std::string_view type);

// The texts of one use of the npm step.
struct NpmStepTexts {
    std::string_view prefix;
    std::string_view start_failure;
    std::string_view wait_failure;
    std::optional<std::string_view> failure_line;
    std::string_view failure;
};

inline constexpr NpmStepTexts kInstallStep{
    "npm install: ", "启动 npm install 失败: ", "等待 npm install 完成失败: ", "npm install 失败", "npm install 失败"};
inline constexpr NpmStepTexts kBuildInstallStep{
    "npm install: ", "启动 npm install 失败: ", "等待 npm install 完成失败: ", std::nullopt, "npm install 失败"};
inline constexpr NpmStepTexts kBuildStep{
    "npm build: ", "启动 npm run build 失败: ", "等待 npm run build 完成失败: ", std::nullopt, "npm run build 失败"};

// Runs npm once in `project`, forwarding each valid UTF-8 output line as it
// comes, and succeeds on exit code 0.
Status run_npm_step(ipc::EventSink& app, const std::vector<std::string>& arguments,
                    const std::filesystem::path& project,
                    const std::vector<std::pair<std::string, std::string>>& environment, const NpmStepTexts& texts);

nlohmann::json check_build_environment();

Result<nlohmann::json> npm_install_dependencies(ipc::EventSink& app, const std::string& projectPath,
                                                std::optional<bool> useChineseRegistry,
                                                const std::optional<std::vector<std::string>>& extraArgs,
                                                const std::optional<std::string>& mirror);

struct BuildOptions {
    std::optional<bool> useChineseRegistry;
    std::optional<std::string> buildMode;
    std::optional<bool> useNodeModulesCache;
};

Result<nlohmann::json> build_vue_project(ipc::EventSink& app, const std::string& projectPath,
                                         const BuildOptions& options, const std::optional<std::string>& mirror,
                                         const Result<std::filesystem::path>& cache_root);

}  // namespace orvane::commands::builder
