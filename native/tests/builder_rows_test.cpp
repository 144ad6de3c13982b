/*
 * Sends builder commands by name with JSON arguments through the real handler and checks what each
 * one is bound to: the private temp root, the argument types and the application handle. A helper
 * turns the handler's callback into a plain return value. The temp folder is redirected into a
 * scratch folder for the length of a test. The last test also depends on call order, since a copy
 * is allowed only after the folder dialog has returned its target folder.
 */
#include <unistd.h>

#include <future>

#include <gtest/gtest.h>

#include "builder_support.h"
#include "commands/dialogs.h"
#include "ipc/dispatch.h"
#include "paths/temp_root.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One call through the real handler, the recording sink as its application.
ipc::Answer dispatch(const std::string& name, json args, ipc::AppHandle app = nullptr) {
    // A promise cannot be copied, so the callback shares ownership of it, which also keeps it
    // alive until the answer is set.
    auto promise = std::make_shared<std::promise<ipc::Answer>>();
    std::future<ipc::Answer> answer = promise->get_future();
    ipc::Call call{name, std::move(args), std::move(app),
                   [promise](ipc::Answer a) { promise->set_value(std::move(a)); }};
    // EXPECT rather than ASSERT, because ASSERT works only in functions that return void.
    EXPECT_TRUE(ipc::invoke_handler(std::move(call))) << name;
    // Blocks until the callback has run, so the handler is free to answer from another thread.
    return answer.get();
}

// The rows bind the bodies to the private temp root, the settings and the
// application handle.
TEST(BuilderRows, ReachTheBodiesWithTheProcessSettings) {
    ScratchDir dir;
    TempFolderOverride tmp(dir.path());
    // The private root is a folder of the temp folder named after the user id.
    const fs::path root = dir / ("orvane-" + std::to_string(::getuid()));
    const std::string cache = (root / "orvane_npm_cache").string();

    ipc::Answer stats = dispatch("get_npm_cache_stats", json::object());
    EXPECT_TRUE(stats.ok);
    EXPECT_EQ(stats.text, R"({"cacheCount":0,"cachePath":")" + cache + R"(","exists":false,"totalSize":0})");

    fs::create_directories(root / "build-1/project");
    fs::create_directories(dir / "elsewhere");
    // Only the folder below the root is removed; the one outside and the root itself are passed
    // over without an error.
    ipc::Answer cleaned =
        dispatch("cleanup_build_temp",
                 json{{"tempPaths", {(root / "build-1").string(), (dir / "elsewhere").string(), root.string()}}});
    EXPECT_EQ(cleaned.text, R"({"cleanedCount":1,"errors":[],"message":"已清理 1 个临时目录","success":true})");
    EXPECT_TRUE(fs::exists(dir / "elsewhere"));
    EXPECT_TRUE(fs::exists(root));

    // The existing node_modules makes the install skip, so no npm is needed here. The log line in
    // the sink shows that the application handle reached the body.
    write_file(dir / "p/package.json", "{}");
    fs::create_directories(dir / "p/node_modules");
    auto sink = std::make_shared<testing::RecordingSink>();
    ipc::Answer install = dispatch("npm_install_dependencies", json{{"projectPath", (dir / "p").string()}}, sink);
    EXPECT_EQ(install.text, R"({"message":"依赖已存在，跳过安装","skipped":true,"success":true})");
    EXPECT_EQ(sink->build_log(), std::vector<std::string>{"info|检测到node_modules已存在，跳过安装"});

    // The number 1 stands where a string is expected. The error is about the argument and not
    // about the missing dist, so arguments are checked before the body runs.
    ipc::Answer refused = dispatch("copy_build_result", json{{"distPath", (dir / "none").string()}, {"targetPath", 1}});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.text.starts_with("invalid args `targetPath` for command `copy_build_result`: "))
        << refused.text;
    EXPECT_EQ(dispatch("save_build_result", json{{"distPath", (dir / "none").string()}, {"projectName", "x"}}).text,
              "构建输出目录不存在");
}

// The page can have a result written only into the folder the user picked
// in the program's folder dialog, and only from the private temp root.
TEST(BuilderRows, ABuildResultGoesOnlyIntoAFolderPickedInTheFolderDialog) {
    ScratchDir dir;
    TempFolderOverride tmp(dir.path());
    const DataFoldersOverride folders(dir.path());
    const Result<fs::path> root = paths::private_temp_root();
    ASSERT_TRUE(root.ok()) << root.error();
    write_file(*root / "orvane_1/demo/dist/index.html", "<html>");
    fs::create_directories(dir / "picked");
    fs::create_directories(dir / "other");
    const std::string dist = (*root / "orvane_1/demo/dist").string();
    const auto copy = [&](const fs::path& target) {
        return dispatch("copy_build_result", json{{"distPath", dist}, {"targetPath", target.string()}});
    };
    const std::string refused = "复制构建结果失败: 拒绝写入未在文件夹对话框中选择的位置: ";

    // Nothing has been picked yet, so even an existing folder is refused.
    EXPECT_EQ(copy(dir / "picked/demo_dist").text, refused + (dir / "picked/demo_dist").string());
    // Takes the place of the real dialog and answers with the picked folder at once.
    install_dialog_presenter([&](const DialogSettings&) { return (dir / "picked").string(); });
    EXPECT_EQ(dispatch("select_folder_dialog", json{{"title", "选择保存构建结果的位置"}}).text,
              json((dir / "picked").string()).dump());
    // The presenter refers to dir, so it has to go before dir does. The copy after it shows that
    // the choice is remembered without the dialog.
    install_dialog_presenter(nullptr);
    const ipc::Answer copied = copy(dir / "picked/demo_dist");
    EXPECT_TRUE(copied.ok) << copied.text;
    EXPECT_EQ(read_file(dir / "picked/demo_dist/index.html"), "<html>");
    // Picking one folder does not open its neighbour.
    EXPECT_EQ(copy(dir / "other/demo_dist").text, refused + (dir / "other/demo_dist").string());
    EXPECT_FALSE(fs::exists(dir / "other/demo_dist"));
}

}  // namespace
}  // namespace orvane::commands
