/*
 * Runs node and npm as child processes to check the environment, install a project's dependencies
 * and build it. Both install and build first pass check_project, then send their npm commands
 * through run_npm_step, which waits for npm to end while forwarding its lines to the log and the
 * window. The build has one more path: a restored cache entry replaces the install, and a fresh
 * install is saved to the cache on a second thread while the build step runs. Progress goes out as
 * build-log events, whereas the outcome is the returned reply or error.
 */
#include "commands/builder_npm.h"

#include <cstdlib>
#include <system_error>
#include <thread>

#include "commands/builder_cache.h"
#include "commands/builder_files.h"
#include "commands/console.h"
#include "common/utf8.h"
#include "ipc/reply.h"
#include "process/child_process.h"
#include "text/debug_format.h"

namespace orvane::commands::builder {
namespace fs = std::filesystem;
namespace {

// npm on Linux; the environment check also tries the Windows name first.
constexpr std::string_view kNpmProgram = "npm";
// Tried in this order, and the first that answers is reported.
constexpr std::string_view kNpmCheckCandidates[] = {"npm.cmd", "npm"};

std::string path_text(const fs::path& path) { return lossy_utf8(path.native()); }

// start_error can be set only when the program could not be run as asked; a program that starts
// but fails leaves found false without needing a text here.
struct Probe {
    bool found = false;
    std::string version;
    std::string start_error;
};

// Found means that the program ran and ended successfully, not merely that it exists. Output
// arrives in chunks that may split a character, so it is joined first and converted to UTF-8
// afterwards.
Probe probe_version(std::string_view program) {
    std::string output;
    const process::Outcome outcome =
        process::run({std::string(program), {"--version"}, {}, {}}, [&](std::string_view chunk) { output += chunk; });
    Probe probe;
    probe.start_error = outcome.start_error;
    probe.found = outcome.succeeded();
    if (probe.found) {
        std::string version = lossy_utf8(output);
        const auto blank = [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        };
        while (!version.empty() && blank(version.back())) version.pop_back();
        size_t start = 0;
        while (start < version.size() && blank(version[start])) ++start;
        // With white space cut from both ends, the version fits into the one-line message without
        // npm's or node's closing newline.
        probe.version = version.substr(start);
    }
    return probe;
}

// Missing project folder or package.json: the two failures every npm command
// checks first.
Status check_project(const std::string& projectPath) {
    // The folder is tested first, so a wrong path is not reported as a missing package.json.
    if (!path_exists(projectPath)) return fail("项目目录不存在: " + projectPath);
    if (!path_exists(fs::path(projectPath) / "package.json")) return fail("项目目录中没有找到 package.json 文件");
    return nullptr;
}

// A build-log line without the console lines of emit_build_log.
Status send_build_log(ipc::EventSink& app, const std::string& message, std::string_view type) {
    // Hands the send's Status to the caller, who decides whether a lost line matters.
    return app.emit("build-log", nlohmann::json{{"message", message}, {"type", std::string(type)}});
}

constexpr std::string_view kNoMirror = "未配置npm镜像源 (ORVANE_NPM_REGISTRY_MIRROR)，使用npm默认源";

// Whether the install goes to the mirror; when the option asks for one but
// none is set, the log says so instead of claiming a mirror.
bool use_mirror(ipc::EventSink& app, bool wanted, const std::optional<std::string>& mirror) {
    // Returns true only when a mirror was asked for and is set, so a true result means that the
    // optional holds a value.
    if (!wanted) return false;
    if (!mirror) {
        log_line(kNoMirror);
        emit_build_log(app, std::string(kNoMirror), "info");
        return false;
    }
    log_line("使用中国npm源");
    return true;
}

// With a mirror the list is install, --registry and the address as separate arguments; without one
// it is just install, and npm uses its own registry setting.
std::vector<std::string> install_arguments(bool use_mirror, const std::optional<std::string>& mirror) {
    std::vector<std::string> arguments{"install"};
    if (use_mirror && mirror) {
        arguments.emplace_back("--registry");
        arguments.push_back(*mirror);
    }
    return arguments;
}

// The fresh node_modules is copied into the cache while the build reads it (the build writes
// nothing there), so the copy costs the build's answer nothing; without a thread to spare it is
// copied first.
std::jthread save_beside_the_build(const fs::path& cache_root, const fs::path& project) {
    try {
        // Both paths are captured by value, so the thread does not depend on the lifetime of the
        // references passed in.
        return std::jthread([cache_root, project] { save_node_modules_cache(cache_root, project); });
    } catch (const std::system_error&) {
        // std::jthread throws system_error when no thread can be started. The empty jthread
        // returned after the direct copy has nothing to join.
        save_node_modules_cache(cache_root, project);
        return {};
    }
}

}  // namespace

std::optional<std::string> registry_mirror_setting() {
    const char* value = std::getenv("ORVANE_NPM_REGISTRY_MIRROR");
    if (!value || !std::string_view(value).starts_with("https://")) return std::nullopt;
    return std::string(value);
}

// A failed send is logged and dropped, so a window that no longer listens cannot make an install
// or build fail.
void emit_build_log(ipc::EventSink& app, const std::string& message, std::string_view type) {
    log_line("发送build-log事件: " + message + " (" + std::string(type) + ")");
    if (Status sent = send_build_log(app, message, type); !sent) log_line("build-log事件发送失败: " + sent.error());
    else log_line("build-log事件发送成功");
}

// Runs one npm command in the project folder and waits for it. The texts carry the wording that
// differs between steps: the line prefix, the message for each kind of failure and an optional
// line for the window.
Status run_npm_step(ipc::EventSink& app, const std::vector<std::string>& arguments, const fs::path& project,
                    const std::vector<std::pair<std::string, std::string>>& environment, const NpmStepTexts& texts) {
    const process::Command command{std::string(kNpmProgram), arguments, project, environment};
    const process::Outcome outcome = process::run_lines(command, [&](std::string_view line) {
        // A line that is not valid UTF-8 is left out of both logs, because nlohmann::json cannot
        // serialise such a string by default.
        if (!is_valid_utf8(line)) return;
        const std::string forwarded = std::string(texts.prefix) + std::string(line);
        // npm's own lines are many: one console line each is enough.
        log_line(forwarded);
        // npm's lines go on whether or not the window still takes them.
        static_cast<void>(send_build_log(app, forwarded, "info"));
    });
    // The order matters: an exit code means something only once the process has started and been
    // waited for. Only a non-zero exit code sends the failure line to the window; the other two
    // failures are just returned.
    if (!outcome.started) return fail(std::string(texts.start_failure) + outcome.start_error);
    if (!outcome.waited) return fail(std::string(texts.wait_failure) + outcome.wait_error);
    if (outcome.exit_code != 0) {
        if (texts.failure_line) emit_build_log(app, std::string(*texts.failure_line), "error");
        return fail(std::string(texts.failure));
    }
    return nullptr;
}

// A missing tool is not an error here: the report comes back with success false and a message that
// names what is missing.
nlohmann::json check_build_environment() {
    log_line("检查构建环境...");
    const Probe node = probe_version("node");
    Probe npm;
    // After the loop npm holds the last probe, so it stays not found if no name worked. A name
    // that cannot be started is logged even if the next one succeeds.
    for (const std::string_view program : kNpmCheckCandidates) {
        npm = probe_version(program);
        if (!npm.start_error.empty()) log_line("npm检查失败 (" + std::string(program) + "): " + npm.start_error);
        if (npm.found) {
            log_line("npm检查成功，使用命令: " + std::string(program));
            break;
        }
    }
    const bool ready = node.found && npm.found;
    std::string message;
    if (ready) {
        message = "构建环境可用: Node.js " + node.version + ", npm " + npm.version;
    } else {
        std::string missing;
        if (!node.found) missing = "Node.js";
        // With both tools missing the text becomes "Node.js, npm"; with only npm missing it is
        // "npm", without the comma.
        if (!npm.found) missing += missing.empty() ? "npm" : ", npm";
        message = "构建环境不可用，缺少: " + missing;
    }
    // A tool that was not found is reported as null, not as an empty version.
    const auto version = [](const Probe& p) { return p.found ? nlohmann::json(p.version) : nlohmann::json(nullptr); };
    nlohmann::json report{{"success", ready},           {"allowExport", ready},
                          {"isDebugMode", false},       {"nodeVersion", version(node)},
                          {"npmVersion", version(npm)}, {"message", message}};
    log_line("构建环境检查完成: " + ipc::json_text(report));
    return report;
}

// Installs only when node_modules is absent. The node_modules cache plays no part here; only
// build_vue_project uses it.
Result<nlohmann::json> npm_install_dependencies(ipc::EventSink& app, const std::string& projectPath,
                                                std::optional<bool> useChineseRegistry,
                                                const std::optional<std::vector<std::string>>& extraArgs,
                                                const std::optional<std::string>& mirror) {
    log_line("开始安装项目依赖: " + projectPath);
    log_line("安装选项 - 中国源: " + text::debug_option(useChineseRegistry) +
             ", 额外参数: " + text::debug_option(extraArgs));
    if (Status ready = check_project(projectPath); !ready) return fail(ready.error());
    const fs::path project(projectPath);
    // Only the folder's existence is tested, not whether it matches package.json. The reply has
    // skipped set to true and lacks the paths of a real install.
    if (path_exists(project / "node_modules")) {
        log_line("检测到node_modules已存在，跳过安装");
        emit_build_log(app, "检测到node_modules已存在，跳过安装", "info");
        return nlohmann::json{{"success", true}, {"message", "依赖已存在，跳过安装"}, {"skipped", true}};
    }
    log_line("开始安装项目依赖...");
    emit_build_log(app, "开始安装项目依赖...", "info");
    const bool mirrored = use_mirror(app, useChineseRegistry.value_or(false), mirror);
    if (mirrored) emit_build_log(app, "使用国内镜像源加速下载...", "info");
    std::vector<std::string> arguments = install_arguments(mirrored, mirror);
    if (extraArgs) {
        // The caller's arguments go last: with a mirror and "--legacy-peer-deps" npm gets install,
        // --registry, the address, --legacy-peer-deps.
        arguments.insert(arguments.end(), extraArgs->begin(), extraArgs->end());
        log_line("添加额外参数: " + text::debug_list(*extraArgs));
    }
    if (Status installed = run_npm_step(app, arguments, project, {}, kInstallStep); !installed)
        return fail(installed.error());
    emit_build_log(app, "依赖安装完成！", "success");
    // usedChineseRegistry tells what happened, not what was asked: it is false when the option was
    // true but no mirror is set.
    nlohmann::json reply{{"success", true},
                         {"message", "依赖安装成功"},
                         {"projectPath", projectPath},
                         {"nodeModulesPath", path_text(project / "node_modules")},
                         {"usedChineseRegistry", mirrored}};
    log_line("npm依赖安装完成: " + ipc::json_text(reply));
    return reply;
}

// Takes cache_root as a Result so that a refused root costs only the cache. Unlike
// npm_install_dependencies, it runs the install even when node_modules is already there, unless a
// cache entry was restored.
Result<nlohmann::json> build_vue_project(ipc::EventSink& app, const std::string& projectPath,
                                         const BuildOptions& options, const std::optional<std::string>& mirror,
                                         const Result<fs::path>& cache_root) {
    log_line("开始构建Vue项目: " + projectPath);
    log_line("构建选项 - 中国源: " + text::debug_option(options.useChineseRegistry) + ", 模式: " +
             text::debug_option(options.buildMode) + ", 缓存: " + text::debug_option(options.useNodeModulesCache));
    if (Status ready = check_project(projectPath); !ready) return fail(ready.error());
    const fs::path project(projectPath);
    // Without a mode the build is a production build, and the cache stays off unless it is asked
    // for.
    const std::string mode = options.buildMode.value_or("production");
    const bool use_cache = options.useNodeModulesCache.value_or(false);
    bool used_cache = false;
    // Joined before any answer, so the cache is whole once the build is answered.
    std::jthread saving;
    // The tests run from left to right: the root is read only after it is known to be usable, and
    // nothing is restored unless the cache was requested.
    if (use_cache && cache_root && restore_node_modules_cache(cache_root.value(), project)) {
        log_line("使用了npm模块缓存，跳过安装步骤");
        used_cache = true;
    }
    if (!used_cache) {
        log_line("开始安装项目依赖...");
        emit_build_log(app, "开始安装项目依赖...", "info");
        const bool chinese = options.useChineseRegistry.value_or(false);
        const bool mirrored = use_mirror(app, chinese, mirror);
        if (chinese) emit_build_log(app, "开始执行npm install请耐心等待......", "info");
        // The install step is given no NODE_ENV. npm leaves out devDependencies when NODE_ENV is
        // production, and build tools are commonly listed there.
        if (Status installed = run_npm_step(app, install_arguments(mirrored, mirror), project, {}, kBuildInstallStep);
            !installed)
            return fail(installed.error());
        // Saving starts only after npm has succeeded, so a failed install is never filed as an
        // entry. A project restored from the cache does not get here, as its entry exists already.
        if (use_cache && cache_root) saving = save_beside_the_build(cache_root.value(), project);
        else if (use_cache) log_line("创建缓存目录失败: " + cache_root.error());
    }
    log_line("开始构建项目...");
    emit_build_log(app, "开始构建项目...", "info");
    // The mode reaches the project's build script only through NODE_ENV; it is not passed as an
    // argument.
    if (Status built = run_npm_step(app, {"run", "build"}, project, {{"NODE_ENV", mode}}, kBuildStep); !built)
        return fail(built.error());
    const fs::path dist = project / "dist";
    // npm can succeed while the script writes its output elsewhere, so the dist folder is checked
    // before its path is reported.
    if (!path_exists(dist)) return fail("构建失败：未找到dist目录");
    // outputPath and distPath hold the same folder, and buildMode shows the default when no mode
    // was given.
    nlohmann::json reply{{"success", true},
                         {"projectPath", projectPath},
                         {"outputPath", path_text(dist)},
                         {"distPath", path_text(dist)},
                         {"buildMode", mode},
                         {"usedNodeModulesCache", used_cache},
                         {"message", "构建成功"}};
    log_line("Vue项目构建完成: " + ipc::json_text(reply));
    return reply;
}

}  // namespace orvane::commands::builder
