#include <gtest/gtest.h>

#include <set>

#include "commands/filesystem.h"
#include "scratch.h"
#include "zip_fixture.h"

namespace {

namespace fs = std::filesystem;
using orvane::commands::extract_zip;

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Every path below `root`, relative, folders ending in "/".
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        out.insert(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    }
    return out;
}

class ZipExtraction : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path target = scratch / "out" / "inner";

    std::string archive(const std::vector<ZipEntry>& entries, const std::string& name = "a.zip") {
        write_file(scratch / name, make_zip(entries));
        return (scratch / name).string();
    }
};

TEST_F(ZipExtraction, EveryMethodUnpacksIntoTheSameTree) {
    const std::string big(200000, 'q');
    const std::string zip = archive({
        {"src/", ""},
        {"src/main.js", "console.log(1)\n"},
        {"stored.txt", "plain", 0},
        {"deep/er/bz.txt", big, 12},
        {"z/zstd.bin", std::string("\0\1\2", 3) + big, 93},
        {"assets/", ""},
        {"win\\style.css", "a{}", 8},
        {"./dot/./x", "x"},
    });
    const auto r = extract_zip(zip, target.string());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(tree(target), (std::set<std::string>{"src/", "src/main.js", "stored.txt", "deep/", "deep/er/",
                                                   "deep/er/bz.txt", "z/", "z/zstd.bin", "assets/", "win/",
                                                   "win/style.css", "dot/", "dot/x"}));
    EXPECT_EQ(read_file(target / "deep/er/bz.txt"), big);
    EXPECT_EQ(read_file(target / "z/zstd.bin"), std::string("\0\1\2", 3) + big);
    EXPECT_EQ(read_file(target / "win/style.css"), "a{}");
}

TEST_F(ZipExtraction, NamesAreUtf8WhenFlaggedElseCodePage437) {
    const std::string zip = archive({
        {"\x82t\x82.txt", "cp437", 8, false},  // "étè" in code page 437
        {"演示.txt", "utf8", 8, true},
    });
    ASSERT_TRUE(extract_zip(zip, target.string()).ok());
    EXPECT_EQ(read_file(target / "\xC3\xA9t\xC3\xA9.txt"), "cp437");
    EXPECT_EQ(read_file(target / "演示.txt"), "utf8");
}

TEST_F(ZipExtraction, NamesThatLeaveTheTargetFailAndWriteNothingOutside) {
    for (const std::string name : {"../evil.txt", "/abs.txt", "\\abs.txt", "C:/evil.txt", "c:evil.txt",
                                   "a/../../evil.txt", "a\\..\\..\\evil.txt", "ok/.."}) {
        const std::string zip = archive({{"first.txt", "1"}, {name, "bad"}, {"after.txt", "2"}});
        const auto r = extract_zip(zip, target.string());
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_TRUE(starts_with(r.error(), "读取ZIP条目失败: ")) << r.error();
        EXPECT_EQ(tree(target), std::set<std::string>{"first.txt"}) << name;
        fs::remove_all(scratch / "out");
    }
    EXPECT_EQ(tree(scratch.path()), std::set<std::string>{"a.zip"});
}

TEST_F(ZipExtraction, LinksBelowTheTargetAreNeverFollowed) {
    fs::create_directories(target);
    fs::create_directory(scratch / "elsewhere");
    write_file(scratch / "victim.txt", "keep");
    fs::create_directory_symlink(scratch / "elsewhere", target / "dir");
    fs::create_symlink(scratch / "victim.txt", target / "file");
    const auto through_dir = extract_zip(archive({{"dir/x.txt", "bad"}}), target.string());
    EXPECT_TRUE(starts_with(through_dir.error(), "创建父目录失败: ")) << through_dir.error();
    const auto over_file = extract_zip(archive({{"file", "bad"}}), target.string());
    EXPECT_TRUE(starts_with(over_file.error(), "写入文件失败: ")) << over_file.error();
    EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
    EXPECT_EQ(read_file(scratch / "victim.txt"), "keep");
}

TEST_F(ZipExtraction, DamagedEncryptedEmptyAndForeignArchives) {
    const auto crc = extract_zip(archive({{"good.txt", "g"}, {"bad.txt", "payload", 8, true, false, true}}),
                                 target.string());
    EXPECT_TRUE(starts_with(crc.error(), "读取文件内容失败: ")) << crc.error();
    EXPECT_EQ(read_file(target / "good.txt"), "g");

    const auto locked = extract_zip(archive({{"before.txt", "b"}, {"secret.txt", "s", 0, true, true}}),
                                    target.string());
    EXPECT_TRUE(starts_with(locked.error(), "读取ZIP条目失败: ")) << locked.error();
    EXPECT_EQ(read_file(target / "before.txt"), "b");

    const fs::path empty_target = scratch / "never";
    EXPECT_TRUE(extract_zip(archive({}), empty_target.string()).ok());
    EXPECT_FALSE(fs::exists(empty_target));

    write_file(scratch / "text.zip", "this is not an archive at all");
    EXPECT_TRUE(starts_with(extract_zip((scratch / "text.zip").string(), target.string()).error(), "读取ZIP文件失败: "));
    EXPECT_TRUE(starts_with(extract_zip((scratch / "missing.zip").string(), target.string()).error(),
                            "打开ZIP文件失败: "));
}

TEST_F(ZipExtraction, UnpackingMergesOverAnExistingTree) {
    fs::create_directories(target / "keep");
    write_file(target / "keep" / "mine.txt", "mine");
    write_file(target / "replace.txt", std::string(5000, 'o'));
    ASSERT_TRUE(extract_zip(archive({{"replace.txt", "new"}, {"keep/", ""}}), target.string()).ok());
    EXPECT_EQ(read_file(target / "replace.txt"), "new");
    EXPECT_EQ(read_file(target / "keep" / "mine.txt"), "mine");
}

}  // namespace
