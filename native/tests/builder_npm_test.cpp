/*
 * Runs the npm install, the project build and the environment check against shell scripts, so no
 * test needs a network or a real toolchain. A fixture writes the scripts into a scratch folder and
 * narrows PATH to them; a test then calls the builder function and compares the JSON reply or
 * error text, the lines a recording sink received and the arguments the script logged. The script
 * only appends to that log, so a test that reads it more than once deletes it between runs. Two
 * tests read the console instead, and those must flush the logger before they end the capture.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "builder_support.h"
#include "commands/builder_cache.h"
#include "commands/builder_npm.h"
#include "common/log.h"

namespace orvane::commands::builder {
namespace {

namespace fs = std::filesystem;
using testing::RecordingSink;
using testing::write_script;
using Lines = std::vector<std::string>;

// The .test domain is reserved and does not resolve. The address is only ever handed to the script
// as an argument, so nothing connects to it.
constexpr const char* kMirror = "https://mirror.test/npm/";

// Fake npm and node first (and alone) on PATH. The fake npm writes each
// argument and NODE_ENV to a log, prints what the test asks and creates dist
// on "run build".
class FakeTools : public ::testing::Test {
protected:
    // Leaves a project that has a package.json but no node_modules, so an install really starts
    // npm unless a test adds that folder first.
    FakeTools() : path_(dir_ / "bin") {
        fs::create_directories(dir_ / "bin");
        fs::create_directories(project_);
        write_file(project_ / "package.json", R"({"dependencies":{"vue":"^3.4.0"}})");
        fake_npm("printf 'added 1 package\\n'", "echo \"NODE_ENV=$NODE_ENV\"");
    }

    // Replaces the whole script, so a test may call it again to change the behaviour. on_install
    // and on_build are shell text pasted into the two branches; a first argument other than
    // install takes the build branch. exit_code applies to both branches. Programs such as mkdir
    // need their absolute path, because PATH holds nothing but the script's folder.
    void fake_npm(const std::string& on_install, const std::string& on_build, int exit_code = 0) {
        write_script(dir_ / "bin/npm", "for a in \"$@\"; do echo \"$a\" >> '" + args_log().string() +
                                           "'; done\n"
                                           "echo -- >> '" +
                                           args_log().string() +
                                           "'\n"
                                           "if [ \"$1\" = install ]; then\n" +
                                           on_install + "\nelse\n" + on_build + "\n/bin/mkdir -p dist\nfi\nexit " +
                                           std::to_string(exit_code) + "\n");
    }

    fs::path args_log() const { return dir_ / "npm-args"; }
    // Turns the log back into one string per call by joining lines with spaces until "--" closes
    // the call. The lines install, --x, -- become "install --x", and run, build, -- become "run
    // build".
    Lines npm_calls() const {
        Lines calls;
        std::string text = read_file(args_log()), current;
        size_t start = 0;
        while (start < text.size()) {
            // Relies on every line ending in a newline, which echo guarantees. With npos, end + 1
            // would wrap to 0 and the loop would start over from the top.
            const size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line == "--") {
                calls.push_back(current);
                current.clear();
            } else {
                current += (current.empty() ? "" : " ") + line;
            }
        }
        return calls;
    }
    std::string project() const { return project_.string(); }

    // Declaration order matters: path_ and project_ are initialized from dir_, so dir_ has to come
    // first. It is also destroyed last, after PATH has been given up by path_.
    ScratchDir dir_;
    testing::PathOnly path_;
    fs::path project_ = dir_ / "project";
    RecordingSink sink_;
};

using NpmInstall = FakeTools;

// The mirror is passed to npm only when the flag is true and a mirror is configured. A configured
// mirror with the flag unset or false changes nothing, and a true flag without a mirror falls back
// to the default registry with a log line that says so.
TEST_F(NpmInstall, ForwardsOutputAndComposesArguments) {
    struct Case {
        std::optional<bool> chinese;
        std::optional<std::string> mirror;
        std::optional<Lines> extra;
        std::string call;
        Lines log;
    };
    // Expected log lines read level|message. An absent list of extra arguments and an empty one
    // both add nothing to the call.
    const Case cases[] = {
        {std::nullopt,
         kMirror,
         std::nullopt,
         "install",
         {"info|开始安装项目依赖...", "info|npm install: added 1 package", "success|依赖安装完成！"}},
        {false,
         kMirror,
         Lines{"--no-audit", "a b"},
         "install --no-audit a b",
         {"info|开始安装项目依赖...", "info|npm install: added 1 package", "success|依赖安装完成！"}},
        {true,
         kMirror,
         Lines{},
         std::string("install --registry ") + kMirror,
         {"info|开始安装项目依赖...", "info|使用国内镜像源加速下载...", "info|npm install: added 1 package",
          "success|依赖安装完成！"}},
        {true,
         std::nullopt,
         Lines{"--x"},
         "install --x",
         {"info|开始安装项目依赖...", "info|未配置npm镜像源 (ORVANE_NPM_REGISTRY_MIRROR)，使用npm默认源",
          "info|npm install: added 1 package", "success|依赖安装完成！"}},
    };
    for (const Case& c : cases) {
        // Without this, npm_calls would also return the calls of the earlier cases and the
        // comparison with a single call would fail.
        fs::remove(args_log());
        RecordingSink sink;
        Result<nlohmann::json> reply = npm_install_dependencies(sink, project(), c.chinese, c.extra, c.mirror);
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_EQ(sink.build_log(), c.log) << c.call;
        EXPECT_EQ(npm_calls(), Lines{c.call});
        // nlohmann::json keeps object keys sorted, so comparing the dumped text is stable.
        // usedChineseRegistry reports whether the mirror was really used, not what was asked: the
        // last case asks for it without a mirror and gets false.
        EXPECT_EQ(reply->dump(), R"({"message":"依赖安装成功","nodeModulesPath":")" + project() +
                                     R"(/node_modules","projectPath":")" + project() +
                                     R"(","success":true,"usedChineseRegistry":)" +
                                     (c.chinese.value_or(false) && c.mirror ? "true" : "false") + "}");
    }
}

TEST_F(NpmInstall, SkipsAProjectThatHasNodeModulesEvenAsAFile) {
    // An empty plain file is enough, because the check is for existence and not for a folder.
    write_file(project_ / "node_modules", "");
    Result<nlohmann::json> reply = npm_install_dependencies(sink_, project(), true, std::nullopt, kMirror);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply->dump(), R"({"message":"依赖已存在，跳过安装","skipped":true,"success":true})");
    EXPECT_EQ(sink_.build_log(), Lines{"info|检测到node_modules已存在，跳过安装"});
    // The script writes its log before anything else, so a missing log shows that npm was never
    // started.
    EXPECT_FALSE(fs::exists(args_log()));
}

TEST_F(NpmInstall, KeepsOnlyWholeValidLinesOfTheOutput) {
    // The 4 MiB on stderr are far more than a pipe holds, so the script would hang before its
    // printf if stderr went to a pipe nobody drains. On stdout, the carriage return of "crlf" is
    // cut, the empty line is kept, the line with byte 0xFF is dropped because that byte cannot
    // occur in UTF-8, and "last" counts although no newline ends it.
    fake_npm("/usr/bin/head -c 4194304 /dev/zero >&2\nprintf 'crlf\\r\\n\\nbad\\377line\\nlast'", "");
    Result<nlohmann::json> reply = npm_install_dependencies(sink_, project(), std::nullopt, std::nullopt, kMirror);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(sink_.build_log(), (Lines{"info|开始安装项目依赖...", "info|npm install: crlf",
                                        "info|npm install: ", "info|npm install: last", "success|依赖安装完成！"}));
}

// Each npm line reaches the console once; the console lines of the other
// build-log lines stay as they are.
TEST_F(NpmInstall, WritesEachNpmLineToTheConsoleOnce) {
    fake_npm("printf 'first line\\nsecond line\\n'", "");
    // console lines are written by the logger's own thread: those of the tests before are written
    // before the capture starts, and all of this one's before it ends
    orvane::log::flush();
    ::testing::internal::CaptureStdout();
    Result<nlohmann::json> reply = npm_install_dependencies(sink_, project(), std::nullopt, std::nullopt, kMirror);
    orvane::log::flush();
    const std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reply.ok()) << reply.error();
    const auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1)) ++n;
        return n;
    };
    // The search is for the bare text, so a second console line carrying it under any other prefix
    // would raise the count to 2.
    EXPECT_EQ(count("first line"), 1u) << console;
    EXPECT_EQ(count("second line"), 1u) << console;
    EXPECT_EQ(count("发送build-log事件: 依赖安装完成！ (success)"), 1u) << console;
    EXPECT_EQ(sink_.build_log(), (Lines{"info|开始安装项目依赖...", "info|npm install: first line",
                                        "info|npm install: second line", "success|依赖安装完成！"}));
}

// A host that takes events, then one whose window is gone.
class SwitchableSink : public ipc::EventSink {
public:
    // Returning nullptr makes an ok Status. The text given to fail is the cause that the console
    // line has to repeat after its colon.
    Status emit(std::string_view, const nlohmann::json&) override {
        if (refuse_) return fail("the window is closed: the event was not delivered");
        return nullptr;
    }
    void refuse() { refuse_ = true; }

private:
    bool refuse_ = false;
};

// The console says what became of each event: sent once the host took it,
// failed with the host's cause once it did not.
TEST(BuildLogEvent, TheConsoleSaysWhetherTheHostTookTheEvent) {
    SwitchableSink sink;
    // The process id and the trailing 1 or 2 make each message distinct, so a search in the
    // console text finds the line of exactly that event.
    const std::string marker = "送达检查 " + std::to_string(::getpid());
    ::testing::internal::CaptureStdout();
    emit_build_log(sink, marker + " 1", "info");
    sink.refuse();
    emit_build_log(sink, marker + " 2", "error");
    for (int i = 0; i < 20; ++i) orvane::log::flush_before_exit();
    const std::string console = ::testing::internal::GetCapturedStdout();
    // the line the logger wrote right after the given one
    const auto line_after = [&](const std::string& text) {
        // Finds the text, skips to the end of its line and returns the following line without its
        // newline. If the text is absent, the returned "(missing: ...)" fails the ends_with checks
        // below.
        const size_t at = console.find(text);
        if (at == std::string::npos) return std::string("(missing: ") + text + ")";
        const size_t next = console.find('\n', at) + 1;
        return console.substr(next, console.find('\n', next) - next);
    };
    // ends_with leaves out whatever the logger puts in front of the message.
    EXPECT_TRUE(line_after("发送build-log事件: " + marker + " 1 (info)").ends_with("build-log事件发送成功")) << console;
    EXPECT_TRUE(line_after("发送build-log事件: " + marker + " 2 (error)")
                    .ends_with("build-log事件发送失败: the window is closed: the event was not delivered"))
        << console;
}

// The steps share one sink, so its log is compared before the next step adds to it.
TEST_F(NpmInstall, FailsWithTheTextsOfEachStep) {
    EXPECT_EQ(npm_install_dependencies(sink_, (dir_ / "missing").string(), {}, {}, {}).error(),
              "项目目录不存在: " + (dir_ / "missing").string());
    // The scratch folder itself exists but holds only bin and project, which gets past the first
    // check and stops at the missing package.json.
    EXPECT_EQ(npm_install_dependencies(sink_, dir_.path().string(), {}, {}, {}).error(),
              "项目目录中没有找到 package.json 文件");
    // Both checks come before the first log line, so a refused project leaves no trace in the
    // build log.
    EXPECT_EQ(sink_.build_log(), Lines{});

    // Output printed before the failure is still forwarded. The install command then adds an error
    // line of its own, which the project build does not do.
    fake_npm("echo partial", "", 1);
    EXPECT_EQ(npm_install_dependencies(sink_, project(), {}, {}, {}).error(), "npm install 失败");
    EXPECT_EQ(sink_.build_log(),
              (Lines{"info|开始安装项目依赖...", "info|npm install: partial", "error|npm install 失败"}));

    fs::remove(dir_ / "bin/npm");
    // An existing node_modules would make the install skip and answer with success, which would
    // hide the failure to start.
    fs::remove_all(project_ / "node_modules");
    EXPECT_EQ(npm_install_dependencies(sink_, project(), {}, {}, {}).error(),
              "启动 npm install 失败: program not found");
}

using BuildProject = FakeTools;

// Options are listed as registry flag, build mode, cache flag.
TEST_F(BuildProject, RunsInstallThenBuildWithTheBuildMode) {
    struct Case {
        BuildOptions options;
        std::string mode;
        Lines log;
        // Cases that leave this out run with a mirror configured; only the last one takes it away.
        std::optional<std::string> mirror = kMirror;
    };
    // An absent build mode becomes production, but an empty string is kept: NODE_ENV is then empty
    // and so is buildMode in the reply. The line asking for patience follows the registry flag
    // alone, so it appears in the last case even though no mirror is configured.
    const Case cases[] = {
        {{true, "development", false},
         "development",
         {"info|开始安装项目依赖...", "info|开始执行npm install请耐心等待......", "info|npm install: added 1 package",
          "info|开始构建项目...", "info|npm build: NODE_ENV=development"}},
        {{std::nullopt, std::nullopt, std::nullopt},
         "production",
         {"info|开始安装项目依赖...", "info|npm install: added 1 package", "info|开始构建项目...",
          "info|npm build: NODE_ENV=production"}},
        {{false, "", std::nullopt},
         "",
         {"info|开始安装项目依赖...", "info|npm install: added 1 package", "info|开始构建项目...",
          "info|npm build: NODE_ENV="}},
        {{true, "production", false},
         "production",
         {"info|开始安装项目依赖...", "info|未配置npm镜像源 (ORVANE_NPM_REGISTRY_MIRROR)，使用npm默认源",
          "info|开始执行npm install请耐心等待......", "info|npm install: added 1 package", "info|开始构建项目...",
          "info|npm build: NODE_ENV=production"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        fs::remove(args_log());
        // This is where the build differs from the install command, which would skip here.
        fs::create_directories(project_ / "node_modules");  // installs all the same
        RecordingSink sink;
        Result<nlohmann::json> reply = build_vue_project(sink, project(), c.options, c.mirror, dir_ / "cache");
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_EQ(sink.build_log(), c.log);
        const std::string install = c.options.useChineseRegistry.value_or(false) && c.mirror
                                        ? std::string("install --registry ") + kMirror
                                        : "install";
        // Each build makes exactly two npm calls in this order, and the registry arguments go to
        // the install only.
        EXPECT_EQ(npm_calls(), (Lines{install, "run build"}));
        const std::string dist = project() + "/dist";
        EXPECT_EQ(reply->dump(), R"({"buildMode":")" + c.mode + R"(","distPath":")" + dist +
                                     R"(","message":"构建成功","outputPath":")" + dist + R"(","projectPath":")" +
                                     project() + R"(","success":true,"usedNodeModulesCache":false})");
    }
    // With the cache flag false or unset, not even the cache folder is created.
    EXPECT_FALSE(fs::exists(dir_ / "cache"));
}

// Two projects with the same dependencies share one cache entry: the first build fills it, the
// second takes its node_modules from it.
TEST_F(BuildProject, SavesBesideTheBuildOnAMissAndSkipsTheInstallOnAHit) {
    const fs::path cache = dir_ / "cache";
    // The default script creates neither node_modules nor a lock file, so this one makes both to
    // give the cache something to save.
    fake_npm("/bin/mkdir -p node_modules/vue && echo '{}' > package-lock.json && echo installed", "echo built");
    // The entry is named after a fingerprint of the package.json text, computed here with the same
    // function that the test expects the build to agree with.
    const std::string entry =
        "node_modules_" + std::to_string(dependency_fingerprint(read_file(project_ / "package.json")).value());
    const BuildOptions cached{true, std::nullopt, true};

    Result<nlohmann::json> first = build_vue_project(sink_, project(), cached, kMirror, cache);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(sink_.build_log(),
              (Lines{"info|开始安装项目依赖...", "info|开始执行npm install请耐心等待......",
                     "info|npm install: installed", "info|开始构建项目...", "info|npm build: built"}));
    EXPECT_FALSE(first->at("usedNodeModulesCache").get<bool>());
    // the entry is whole once the build is answered: no staging folder is left beside it
    EXPECT_TRUE(fs::is_directory(cache / entry / "vue"));
    EXPECT_TRUE(fs::exists(cache / entry / "package-lock.json"));
    EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);

    const fs::path other = dir_ / "other";
    // Name and spacing differ from the first project, but the dependencies are equal. The hit
    // below therefore shows that the fingerprint ignores both differences.
    write_file(other / "package.json", "{ \"name\": \"other\", \"dependencies\": { \"vue\": \"^3.4.0\" } }");
    fs::remove(args_log());
    RecordingSink sink;
    Result<nlohmann::json> second = build_vue_project(sink, other.string(), cached, kMirror, cache);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(sink.build_log(), (Lines{"info|开始构建项目...", "info|npm build: built"}));
    EXPECT_TRUE(second->at("usedNodeModulesCache").get<bool>());
    EXPECT_EQ(npm_calls(), Lines{"run build"});
    // The script's build branch does not create this folder, so it can only come from the cache.
    // is_directory follows links, so the check holds for a copied folder and for a linked one.
    EXPECT_TRUE(fs::is_directory(other / "node_modules/vue"));
}

TEST_F(BuildProject, FailsWithoutErrorLinesOfItsOwn) {
    struct Case {
        std::string npm;
        std::string error;
    };
    // In the first case the install itself exits with 4. In the second the install call passes and
    // creates dist, so the failure must come from exit code 2 of the build and not from a missing
    // folder. In the third both calls succeed but nothing creates dist.
    const Case cases[] = {
        {"[ \"$1\" = install ] && exit 4; /bin/mkdir dist", "npm install 失败"},
        {"[ \"$1\" = run ] && exit 2; /bin/mkdir dist", "npm run build 失败"},
        {"echo no dist", "构建失败：未找到dist目录"},
    };
    for (const Case& c : cases) {
        write_script(dir_ / "bin/npm", c.npm + "\n");
        // The second case leaves a dist behind, and the third would count it as its own output and
        // succeed.
        fs::remove_all(project_ / "dist");
        RecordingSink sink;
        Result<nlohmann::json> reply = build_vue_project(sink, project(), {}, kMirror, dir_ / "cache");
        ASSERT_FALSE(reply.ok());
        EXPECT_EQ(reply.error(), c.error);
        // The failure is told only through the returned error; the log holds progress lines alone.
        for (const std::string& line : sink.build_log()) EXPECT_TRUE(line.starts_with("info|")) << line;
    }
    fs::remove(dir_ / "bin/npm");
    EXPECT_EQ(build_vue_project(sink_, project(), {}, kMirror, dir_ / "cache").error(),
              "启动 npm install 失败: program not found");
}

// The install succeeds and the build exits with 2. The answer must still wait for the save to
// finish, so the entry is complete when the error comes back.
TEST_F(BuildProject, AFailedBuildIsAnsweredWithTheCacheSavedBesideItWhole) {
    const fs::path cache = dir_ / "cache";
    write_script(dir_ / "bin/npm",
                 "if [ \"$1\" = install ]; then /bin/mkdir -p node_modules/vue && echo '{}' > package-lock.json; "
                 "exit 0; fi\nexit 2\n");
    const std::string entry =
        "node_modules_" + std::to_string(dependency_fingerprint(read_file(project_ / "package.json")).value());
    Result<nlohmann::json> reply = build_vue_project(sink_, project(), {true, std::nullopt, true}, kMirror, cache);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "npm run build 失败");
    EXPECT_TRUE(fs::is_directory(cache / entry / "vue"));
    // A count of one means that no staging folder is left next to the entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
}

// Puts the scratch folder alone on PATH, so a node or npm installed on the machine cannot be found
// and slip into the report.
class EnvironmentCheck : public ::testing::Test {
protected:
    ScratchDir dir_;
    testing::PathOnly path_{dir_.path()};
};

TEST_F(EnvironmentCheck, ReportsWhatWasFound) {
    struct Case {
        const char* node;
        const char* npm_cmd;
        const char* npm;
        std::string report;
    };
    // The leading spaces here and the CRLF below must both be trimmed before the version goes into
    // the report.
    const char* kNode = "echo '  v20.1.0'";
    const char* kNpm = "printf '10.2.4\\r\\n'";
    // A null script means that the program is absent. npm.cmd is preferred over npm: printing
    // 9.0.0 with exit code 0 wins, but the same output with exit code 1 is ignored and 10.2.4 from
    // npm is taken. allowExport and success are true only when both programs were found; a program
    // that fails counts as missing and its version is null.
    const Case cases[] = {
        {kNode, nullptr, kNpm,
         R"({"allowExport":true,"isDebugMode":false,"message":"构建环境可用: Node.js v20.1.0, npm 10.2.4",)"
         R"("nodeVersion":"v20.1.0","npmVersion":"10.2.4","success":true})"},
        {kNode, "echo 9.0.0; exit 1", kNpm,
         R"({"allowExport":true,"isDebugMode":false,"message":"构建环境可用: Node.js v20.1.0, npm 10.2.4",)"
         R"("nodeVersion":"v20.1.0","npmVersion":"10.2.4","success":true})"},
        {kNode, "echo 9.0.0", kNpm,
         R"({"allowExport":true,"isDebugMode":false,"message":"构建环境可用: Node.js v20.1.0, npm 9.0.0",)"
         R"("nodeVersion":"v20.1.0","npmVersion":"9.0.0","success":true})"},
        {kNode, nullptr, nullptr,
         R"({"allowExport":false,"isDebugMode":false,"message":"构建环境不可用，缺少: npm",)"
         R"("nodeVersion":"v20.1.0","npmVersion":null,"success":false})"},
        {"exit 1", nullptr, kNpm,
         R"({"allowExport":false,"isDebugMode":false,"message":"构建环境不可用，缺少: Node.js",)"
         R"("nodeVersion":null,"npmVersion":"10.2.4","success":false})"},
        {nullptr, nullptr, nullptr,
         R"({"allowExport":false,"isDebugMode":false,"message":"构建环境不可用，缺少: Node.js, npm",)"
         R"("nodeVersion":null,"npmVersion":null,"success":false})"},
    };
    for (const Case& c : cases) {
        // Scripts of the case before would otherwise still be found. Removing a file that does not
        // exist is no error.
        for (const char* name : {"node", "npm.cmd", "npm"}) fs::remove(dir_ / name);
        if (c.node) write_script(dir_ / "node", std::string(c.node) + "\n");
        if (c.npm_cmd) write_script(dir_ / "npm.cmd", std::string(c.npm_cmd) + "\n");
        if (c.npm) write_script(dir_ / "npm", std::string(c.npm) + "\n");
        EXPECT_EQ(check_build_environment().dump(), c.report);
    }
}

}  // namespace
}  // namespace orvane::commands::builder
