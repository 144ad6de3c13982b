/*
 * Supplies the process-wide inputs that the bodies in the builder namespace take as parameters,
 * then passes their replies on. Nothing is kept between calls: the mirror setting, the private
 * temp root and the working folder are looked up again by each command that needs them. The cache
 * folder hangs below the private temp root, so a refusal of that root reaches the build and both
 * cache commands, and each of them answers it differently.
 */
#include "commands/builder.h"

#include <filesystem>
#include <system_error>

#include "commands/builder_cache.h"
#include "commands/builder_npm.h"
#include "commands/builder_results.h"
#include "commands/builder_templates.h"
#include "commands/write_grants.h"
#include "paths/temp_root.h"

namespace orvane::commands {
namespace fs = std::filesystem;
namespace {

// The cache root inside the private temp root, or why that root is refused.
Result<fs::path> npm_cache_root() {
    Result<fs::path> root = paths::private_temp_root();
    if (!root) return root;
    return *root / builder::kCacheFolderName;
}

// Falls back to "." when the current folder cannot be read, for example after it was deleted, so
// the template lookups still get a path to start from.
fs::path working_folder() {
    std::error_code ec;
    fs::path folder = fs::current_path(ec);
    return ec ? fs::path(".") : folder;
}

}  // namespace

Result<nlohmann::json> check_build_environment() { return builder::check_build_environment(); }

Result<nlohmann::json> npm_install_dependencies(ipc::AppHandle app, std::string project_path,
                                                std::optional<bool> use_chinese_registry,
                                                std::optional<std::vector<std::string>> extra_args) {
    return builder::npm_install_dependencies(*app, project_path, use_chinese_registry, extra_args,
                                             builder::registry_mirror_setting());
}

Result<nlohmann::json> build_vue_project(ipc::AppHandle app, std::string project_path,
                                         std::optional<bool> use_chinese_registry,
                                         std::optional<std::string> build_mode, std::optional<bool>,
                                         std::optional<bool> use_node_modules_cache, std::optional<bool>,
                                         std::optional<bool>) {
    const builder::BuildOptions options{use_chinese_registry, std::move(build_mode), use_node_modules_cache};
    // A refused temp root is handed over as a Result instead of being returned here: the build
    // then runs without the cache and does not fail for it.
    return builder::build_vue_project(*app, project_path, options, builder::registry_mirror_setting(),
                                      npm_cache_root());
}

Result<nlohmann::json> get_component_templates(std::vector<std::string> component_types) {
    return builder::get_component_templates(component_types, working_folder());
}

Result<nlohmann::json> get_available_components() { return builder::get_available_components(working_folder()); }

Result<nlohmann::json> get_npm_cache_stats() {
    Result<fs::path> root = npm_cache_root();
    // For the statistics a refused root is no error; the reply is made from the path the cache
    // would have had.
    if (!root) return builder::missing_cache_stats(paths::private_temp_root_path() / builder::kCacheFolderName);
    return builder::get_npm_cache_stats(*root);
}

Result<nlohmann::json> clear_npm_cache() {
    Result<fs::path> root = npm_cache_root();
    // Here the refusal is the answer, because without a root there is no folder to clear.
    if (!root) return fail("清理缓存失败: " + root.error());
    return builder::clear_npm_cache(*root);
}

Result<nlohmann::json> save_build_result(std::string dist_path, std::string project_name) {
    return builder::save_build_result(dist_path, project_name);
}

Result<nlohmann::json> copy_build_result(std::string dist_path, std::string target_path) {
    // The grants are consulted when the callback runs, not when the command starts.
    return builder::copy_build_result(dist_path, target_path, paths::private_temp_root(), [](const fs::path& folder) {
        return user_write_grants().is_granted_folder(folder);
    });
}

Result<nlohmann::json> cleanup_build_temp(std::vector<std::string> temp_paths) {
    return builder::cleanup_build_temp(temp_paths, paths::private_temp_root());
}

}  // namespace orvane::commands
