/*
 * Exercises the component library lookup against real folders that each test builds in a scratch
 * directory. component() writes an index.vue, and the calls under test receive the working folder
 * wd_ and search their candidate library paths from there. scan_component_library() gives the map
 * from type to folder, get_available_components() a sorted listing, and get_component_templates()
 * the source text of the types asked for. Failures are compared by their exact message, and
 * replies mostly as dumped JSON, whose keys come out in alphabetical order.
 */
#include <gtest/gtest.h>

#include "builder_support.h"
#include "commands/builder_templates.h"

namespace orvane::commands::builder {
namespace {

namespace fs = std::filesystem;

// The working folder sits two levels down, so that the candidates that step
// up out of it stay inside the scratch folder.
class TemplateLibrary : public ::testing::Test {
protected:
    fs::path library() const { return wd_ / "src/components/library"; }
    void component(const std::string& path, const std::string& source = "<template/>") const {
        write_file(library() / path / "index.vue", source);
    }

    ScratchDir dir_;
    // Built from dir_, so it must stay declared after it: members are initialised in declaration
    // order.
    fs::path wd_ = dir_ / "a/b/wd";
};

TEST_F(TemplateLibrary, FailsListingEveryCandidateWhenNoneExists) {
    fs::create_directories(wd_);
    const std::string expected =
        R"(组件库目录不存在，尝试的路径: ["src/components/library", "./src/components/library", )"
        R"("../src/components/library", "../../src/components/library", "components/library", )"
        R"("./components/library"])";
    EXPECT_EQ(get_available_components(wd_).error(), expected);
    // Asking for no types still fails here, because a missing library is reported even when there
    // is nothing to read from it.
    EXPECT_EQ(get_component_templates({}, wd_).error(), expected);
}

TEST_F(TemplateLibrary, ScansTheCategoriesLaterOnesWinning) {
    component("basic/button", "basic button");
    component("service/button", "service button");
    component("basic/input", "input");
    write_file(library() / "basic/icons/x.svg", "");
    // Sits below a component and not directly in the category, so no ov-inner may appear in the
    // map.
    component("basic/input/nested/inner");
    component("../../../components/library/custom/other");  // a later candidate, never reached
    Result<ComponentMap> map = scan_component_library(wd_);
    ASSERT_TRUE(map.ok()) << map.error();
    EXPECT_EQ(*map, (ComponentMap{{"ov-button", "service/button"}, {"ov-input", "basic/input"}}));

    // The repeated ov-input collapses into one member of the reply.
    Result<nlohmann::json> reply = get_component_templates({"ov-input", "ov-button", "ov-input"}, wd_);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->dump(),
              R"({"dependencies":[],"success":true,"templates":{"ov-button":"service button","ov-input":"input"}})");
}

TEST_F(TemplateLibrary, FallsBackToAWalkOfTheWholeLibraryWithoutLooping) {
    component("widgets/forms/date");
    fs::create_directories(library() / "basic");
    // The target is relative to widgets/forms, so ../.. is the library itself. Following the link
    // would find date again as widgets/forms/loop/widgets/forms/date, and so on.
    fs::create_directory_symlink("../..", library() / "widgets/forms/loop");
    Result<nlohmann::json> reply = get_available_components(wd_);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->dump(), R"({"components":[{"available":true,"category":"widgets","name":"date",)"
                             R"("path":"widgets/forms/date","type":"ov-date"}],"success":true,"total":1})");

    // remove_all deletes the loop link without following it, so the library and its empty basic
    // folder survive. An empty library lists as a success, but asking it for a type is an error.
    fs::remove_all(library() / "widgets");
    Result<nlohmann::json> empty = get_available_components(wd_);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->dump(), R"({"components":[],"success":true,"total":0})");
    EXPECT_EQ(get_component_templates({"ov-date"}, wd_).error(),
              "未找到组件类型映射: ov-date (可能组件不存在或目录结构不正确)");
}

TEST_F(TemplateLibrary, MergesMetadataAndSortsByCategoryThenName) {
    component("service/alpha");
    component("basic/zeta");
    component("basic/beta");
    component("custom/gamma");
    // The name given here replaces the folder's, and a capital X sorts before beta, so zeta comes
    // first within basic.
    write_file(library() / "basic/zeta/metadata.json", R"({"name":"X","order":3})");
    write_file(library() / "basic/beta/metadata.json", R"(["not", "an", "object"])");
    // A category that is not a string still counts: as custom, gamma would sort between basic and
    // service, but 7 puts it ahead of both.
    write_file(library() / "custom/gamma/metadata.json", R"({"category":7})");
    Result<nlohmann::json> reply = get_available_components(wd_);
    ASSERT_TRUE(reply.ok()) << reply.error();
    std::vector<std::string> order;
    for (const nlohmann::json& entry : reply->at("components")) order.push_back(entry.at("type"));
    EXPECT_EQ(order, (std::vector<std::string>{"ov-gamma", "ov-zeta", "ov-beta", "ov-alpha"}));
    EXPECT_EQ(reply->at("components")[1].dump(),
              R"({"available":true,"category":"basic","name":"X","order":3,"path":"basic/zeta","type":"ov-zeta"})");
    EXPECT_EQ(reply->at("total"), 4);
}

TEST_F(TemplateLibrary, ReadsTemplatesAllOrNothing) {
    component("basic/ok", "fine");
    component("basic/bad", "\xff\xfe");
    write_file(wd_ / "../src/components/library/basic/moved/index.vue", "from the parent");
    fs::create_directories(library() / "basic/moved");
    // The dangling link leaves nothing to read in the first library, so the text has to come from
    // the same path under the parent candidate.
    fs::create_symlink("gone.vue", library() / "basic/moved/index.vue");
    fs::create_directories(library() / "basic/lost");
    fs::create_symlink("gone.vue", library() / "basic/lost/index.vue");

    Result<nlohmann::json> moved = get_component_templates({"ov-moved", "ov-ok"}, wd_);
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_EQ(moved->at("templates").dump(), R"({"ov-moved":"from the parent","ov-ok":"fine"})");

    struct Case {
        std::vector<std::string> types;
        std::string error;
    };
    // One bad type fails the whole call, even beside a good one. ov-lost gets the missing-file
    // message and not the missing-mapping one, so a dangling index.vue still puts its type in the
    // map.
    const Case cases[] = {
        {{"ov-ok", "ov-none"}, "未找到组件类型映射: ov-none (可能组件不存在或目录结构不正确)"},
        {{"ov-bad"},
         "读取组件模板文件失败: ov-bad -> src/components/library/basic/bad/index.vue (stream did not contain valid "
         "UTF-8)"},
        {{"ov-lost"}, "找不到组件模板文件: ov-lost (路径: src/components/library/basic/lost/index.vue)"},
    };
    for (const Case& c : cases) EXPECT_EQ(get_component_templates(c.types, wd_).error(), c.error);

    Result<nlohmann::json> none = get_component_templates({}, wd_);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->dump(), R"({"dependencies":[],"success":true,"templates":{}})");
}

}  // namespace
}  // namespace orvane::commands::builder
