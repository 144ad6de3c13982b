/*
 * Runs `extract_zip` over archives made by `make_zip`, some with header bytes patched afterwards,
 * and compares error texts, folder trees and file contents. The fixture gives a test its own
 * scratch folder and a target two levels below it that does not exist yet. A refused archive must
 * therefore leave not even `out` behind, which is how most tests here tell a refusal made up front
 * from a failure halfway. Tests that create the target first look for a particular file instead.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "chosen_scratch.h"
#include "commands/filesystem.h"
#include "page_call.h"
#include "zip_fixture.h"

namespace {

namespace fs = std::filesystem;
using orvane::commands::extract_zip;
using orvane::ipc::Answer;

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// `bytes` with the little-endian number `value` of `width` bytes at `at`.
std::string patched(std::string bytes, size_t at, std::uint32_t value, int width) {
    // The low byte goes first: 60000 is 0xEA60, so width 2 writes 0x60, then 0xEA. The bytes must
    // already exist, since indexing does not grow the string.
    for (int i = 0; i < width; ++i) bytes[at + i] = char(value >> (8 * i));
    return bytes;
}

// Every path below `root`, relative, folders ending in "/".
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> out;
    // The iterator would throw on a missing folder; an empty set lets a test compare the result
    // anyway.
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        out.insert(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    }
    return out;
}

class ZipExtraction : public ::testing::Test {
protected:
    ChosenScratchDir scratch;
    // Declared after `scratch` because its initialiser uses it. Neither `out` nor `inner` is
    // created here, so whatever appears there came from the test body or the extraction.
    fs::path target = scratch / "out" / "inner";

    // Calls that keep the default name write to the same `a.zip`, so an archive must be unpacked
    // before the next one is built.
    std::string archive(const std::vector<ZipEntry>& entries, const std::string& name = "a.zip") {
        write_file(scratch / name, make_zip(entries));
        return (scratch / name).string();
    }
};

TEST_F(ZipExtraction, EveryMethodUnpacksIntoTheSameTree) {
    const std::string big(200000, 'q');
    // Covers stored, deflate (the default), bzip2 and zstd. `deep/er/` and `z/` have no folder
    // entry and must be made on the way, a backslash separates folders, and `.` parts vanish from
    // the path.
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
    EXPECT_EQ(tree(target),
              (std::set<std::string>{"src/", "src/main.js", "stored.txt", "deep/", "deep/er/", "deep/er/bz.txt", "z/",
                                     "z/zstd.bin", "assets/", "win/", "win/style.css", "dot/", "dot/x"}));
    EXPECT_EQ(read_file(target / "deep/er/bz.txt"), big);
    // The length is given explicitly because the content starts with a NUL, which would otherwise
    // end the literal at once.
    EXPECT_EQ(read_file(target / "z/zstd.bin"), std::string("\0\1\2", 3) + big);
    EXPECT_EQ(read_file(target / "win/style.css"), "a{}");
}

TEST_F(ZipExtraction, NamesAreUtf8WhenFlaggedElseCodePage437) {
    // The last field sets or clears the UTF-8 flag. With it clear, byte 0x82 has to come out as é,
    // which is C3 A9 in the UTF-8 name checked below.
    const std::string zip = archive({
        {"\x82t\x82.txt", "cp437", 8, false},  // "étè" in code page 437
        {"演示.txt", "utf8", 8, true},
    });
    ASSERT_TRUE(extract_zip(zip, target.string()).ok());
    EXPECT_EQ(read_file(target / "\xC3\xA9t\xC3\xA9.txt"), "cp437");
    EXPECT_EQ(read_file(target / "演示.txt"), "utf8");
}

TEST_F(ZipExtraction, NamesThatLeaveTheTargetFailAndWriteNothingOutside) {
    // Parent steps, absolute paths and drive prefixes appear with both kinds of slash. `ok/..`
    // stays inside but resolves to the target folder itself, which no entry may replace.
    for (const std::string name : {"../evil.txt", "/abs.txt", "\\abs.txt", "C:/evil.txt", "c:evil.txt",
                                   "a/../../evil.txt", "a\\..\\..\\evil.txt", "ok/.."}) {
        // The bad name sits between two good ones, so an extractor that judged entries one at a
        // time would already have written `first.txt`.
        const std::string zip = archive({{"first.txt", "1"}, {name, "bad"}, {"after.txt", "2"}});
        const auto r = extract_zip(zip, target.string());
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_TRUE(starts_with(r.error(), "读取ZIP条目失败: ")) << r.error();
        // judged before any entry is written
        EXPECT_FALSE(fs::exists(scratch / "out")) << name;
        fs::remove_all(scratch / "out");
    }
    // Checks the whole scratch folder, since a name such as `../evil.txt` would land beside the
    // target and not in it.
    EXPECT_EQ(tree(scratch.path()), std::set<std::string>{"a.zip"});
}

TEST_F(ZipExtraction, LinksBelowTheTargetAreNeverFollowed) {
    // The target has to exist to hold the links, so this test looks for `first.txt` where others
    // look for `out`.
    fs::create_directories(target);
    fs::create_directory(scratch / "elsewhere");
    write_file(scratch / "victim.txt", "keep");
    fs::create_directory_symlink(scratch / "elsewhere", target / "dir");
    fs::create_symlink(scratch / "victim.txt", target / "file");
    // judged before any entry is written, where each would land
    const auto through_dir = extract_zip(archive({{"first.txt", "1"}, {"dir/x.txt", "bad"}}), target.string());
    // The message gives the path as joined below the target, not the place the link leads to.
    EXPECT_EQ(through_dir.error(),
              "读取ZIP条目失败: 拒绝写入未在文件夹对话框中选择的位置: " + (target / "dir/x.txt").string());
    const auto over_file = extract_zip(archive({{"first.txt", "1"}, {"file", "bad"}}), target.string());
    EXPECT_EQ(over_file.error(),
              "读取ZIP条目失败: 拒绝写入未在文件夹对话框中选择的位置: " + (target / "file").string());
    EXPECT_FALSE(fs::exists(target / "first.txt"));
    EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
    EXPECT_EQ(read_file(scratch / "victim.txt"), "keep");
}

TEST_F(ZipExtraction, DamagedEncryptedEmptyAndForeignArchives) {
    // The checksum can be judged only once the content is read, so this failure comes midway:
    // `good.txt`, which precedes the damaged entry, stays on disk.
    const auto crc =
        extract_zip(archive({{"good.txt", "g"}, {"bad.txt", "payload", 8, true, false, true}}), target.string());
    EXPECT_TRUE(starts_with(crc.error(), "读取文件内容失败: ")) << crc.error();
    EXPECT_EQ(read_file(target / "good.txt"), "g");

    // An encrypted entry is found before anything is written, as an unknown method is.
    const auto locked =
        extract_zip(archive({{"before.txt", "b"}, {"secret.txt", "s", 0, true, true}}), target.string());
    EXPECT_EQ(locked.error(), "读取ZIP条目失败: 条目已加密: secret.txt");
    EXPECT_FALSE(fs::exists(target / "before.txt"));
    // Either header alone calling an entry encrypted (traditionally or strongly) is enough.
    const std::string plain = make_zip({{"before.txt", "b"}, {"secret.txt", "s", 0, false}});
    // The first local header is at position 0, so searching from 1 finds that of `secret.txt`.
    const size_t local = plain.find("PK\x03\x04", 1);
    const size_t central = plain.find("PK\x01\x02", plain.find("PK\x01\x02") + 1);
    // The flag word is at offset 6 of a local header and 8 of a central one. Bit 0 marks
    // encryption and 0x41 adds bit 6, strong encryption. `secret.txt` was built with the word at
    // zero, so overwriting both bytes loses no other flag.
    for (const auto& [at, flag] : {std::pair{local + 6, 0x1}, {central + 8, 0x1}, {local + 6, 0x41}}) {
        write_file(scratch / "flagged.zip", patched(plain, at, std::uint32_t(flag), 2));
        const auto r = extract_zip((scratch / "flagged.zip").string(), target.string());
        EXPECT_EQ(r.error(), "读取ZIP条目失败: 条目已加密: secret.txt") << at << " " << flag;
        EXPECT_FALSE(fs::exists(target / "before.txt"));
    }

    const fs::path empty_target = scratch / "never";
    // An archive without entries is just an end record. It counts as success, and the target is
    // not created for it.
    EXPECT_TRUE(extract_zip(archive({}), empty_target.string()).ok());
    EXPECT_FALSE(fs::exists(empty_target));

    write_file(scratch / "text.zip", "this is not an archive at all");
    EXPECT_TRUE(
        starts_with(extract_zip((scratch / "text.zip").string(), target.string()).error(), "读取ZIP文件失败: "));
    // A file that cannot be opened has a different prefix from one that opens but is no archive.
    EXPECT_TRUE(
        starts_with(extract_zip((scratch / "missing.zip").string(), target.string()).error(), "打开ZIP文件失败: "));
}

TEST_F(ZipExtraction, UnpackingMergesOverAnExistingTree) {
    fs::create_directories(target / "keep");
    write_file(target / "keep" / "mine.txt", "mine");
    // Longer than the new content, so a file overwritten without being cut to size would show
    // leftover bytes.
    write_file(target / "replace.txt", std::string(5000, 'o'));
    ASSERT_TRUE(extract_zip(archive({{"replace.txt", "new"}, {"keep/", ""}}), target.string()).ok());
    EXPECT_EQ(read_file(target / "replace.txt"), "new");
    EXPECT_EQ(read_file(target / "keep" / "mine.txt"), "mine");
}

// Read through the central directory alone: none of these unpacks an entry
// from the local headers that are still whole.
TEST_F(ZipExtraction, DirectoriesCutOffOrClaimingTooMuchFailBeforeAnyEntry) {
    const std::string whole = make_zip({{"a/first.txt", "1"}, {"second.txt", "2", 0}});
    // The end record is 22 bytes long when it carries no comment, as here.
    const size_t end = whole.size() - 22;
    const size_t central = whole.find("PK\x01\x02");
    const size_t second = whole.find("PK\x01\x02", central + 1);
    // Within the end record, offsets 8 and 10 hold the entry counts, 12 the directory size and 16
    // its offset; a central header has its name length at 28. Where the end record is kept after a
    // cut, it still claims 113 bytes of directory (two headers of 46 plus names of 11 and 10), but
    // only 67 remain before it. A name of 400 bytes overruns those 113 in the same way.
    const struct {
        const char* label;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"end record cut short", whole.substr(0, whole.size() - 5), "找不到ZIP目录结尾记录"},
        {"end record cut off", whole.substr(0, end), "找不到ZIP目录结尾记录"},
        {"cut inside the directory", whole.substr(0, second + 10), "找不到ZIP目录结尾记录"},
        {"directory cut off, end record kept", whole.substr(0, second + 10) + whole.substr(end),
         "中央目录声明的范围超出文件"},
        {"directory size past the file", patched(whole, end + 12, 0x7ffffff0, 4), "中央目录声明的范围超出文件"},
        {"directory offset past the file", patched(whole, end + 16, 0xfffffff0, 4), "中央目录声明的范围超出文件"},
        {"more entries than fit", patched(patched(whole, end + 8, 60000, 2), end + 10, 60000, 2),
         "中央目录声明有 60000 个条目"},
        {"a header overwritten", patched(whole, second, 0x04034b50, 4), "中央目录已损坏: 第 2 个条目"},
        {"a name running past the directory", patched(whole, second + 28, 400, 2), "中央目录不完整: 第 2 个条目"},
    };
    for (const auto& c : cases) {
        write_file(scratch / "cut.zip", c.bytes);
        const auto r = extract_zip((scratch / "cut.zip").string(), target.string());
        ASSERT_FALSE(r.ok()) << c.label;
        EXPECT_TRUE(starts_with(r.error(), std::string("读取ZIP文件失败: ") + c.reason))
            << c.label << ": " << r.error();
        EXPECT_FALSE(fs::exists(scratch / "out")) << c.label;
    }
}

// Only stored, deflate, bzip2 and zstd are read; any other method named in
// either header of an entry refuses the archive before anything is written.
TEST_F(ZipExtraction, OtherCompressionMethodsFailBeforeAnyEntry) {
    const struct {
        std::uint16_t method;
        const char* text;
    } methods[] = {{1, "1"},   {6, "6"},        {9, "9 (Deflate64)"}, {14, "14 (LZMA)"}, {19, "19"},
                   {77, "77"}, {95, "95 (XZ)"}, {97, "97 (WavPack)"}, {98, "98 (PPMd)"}, {99, "99 (AES)"}};
    for (const auto& m : methods) {
        // `make_zip` writes an unknown method number into both headers and leaves the content
        // uncompressed.
        const auto r = extract_zip(archive({{"before.txt", "b"}, {"odd/raw.bin", "raw", m.method}}), target.string());
        ASSERT_FALSE(r.ok()) << m.method;
        EXPECT_EQ(r.error(), std::string("读取ZIP条目失败: 不支持的压缩方法 ") + m.text + ": odd/raw.bin");
        EXPECT_FALSE(fs::exists(scratch / "out")) << m.method;
    }
    // The reader goes by the local header: a deflate entry there that calls itself lzma is refused too.
    const std::string whole = make_zip({{"a.txt", "aaaa", 0}});
    // Offset 8 is the method field of the first local header. The central header still says 0, so
    // the refusal can come only from the local copy.
    write_file(scratch / "local.zip", patched(whole, 8, 14, 2));
    const auto local = extract_zip((scratch / "local.zip").string(), target.string());
    EXPECT_EQ(local.error(), "读取ZIP条目失败: 不支持的压缩方法 14 (LZMA): a.txt");
    EXPECT_FALSE(fs::exists(scratch / "out"));
}

// The central directory must name each local entry once and point at real
// local headers; data put in front of the archive moves both alike.
TEST_F(ZipExtraction, EntriesNamingTheSameLocalEntryFailBeforeAnyEntry) {
    const std::string whole = make_zip({{"a.txt", "1"}, {"b.txt", "2"}, {"c.txt", "3"}});
    const size_t first = whole.find("PK\x01\x02");
    const size_t second = whole.find("PK\x01\x02", first + 1);
    const size_t third = whole.find("PK\x01\x02", second + 1);
    // Offset 42 of a central header holds the position of its local header. Zero is where the
    // first entry starts, 3 falls inside that entry's header where no signature begins, and
    // `first` is where the directory starts, just past the last entry. With two duplicates, the
    // earlier one is reported.
    const struct {
        const char* label;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"second names the first", patched(whole, second + 42, 0, 4),
         "第 2 个条目 (b.txt)与第 1 个条目指向同一个本地条目"},
        {"all name the first", patched(patched(whole, second + 42, 0, 4), third + 42, 0, 4),
         "第 2 个条目 (b.txt)与第 1 个条目指向同一个本地条目"},
        {"offset into data", patched(whole, third + 42, 3, 4), "第 3 个条目 (c.txt)指向的本地头部无效"},
        {"offset past the entries", patched(whole, third + 42, std::uint32_t(first), 4),
         "第 3 个条目 (c.txt)的本地头部位置超出数据区"},
    };
    for (const auto& c : cases) {
        write_file(scratch / "dup.zip", c.bytes);
        const auto r = extract_zip((scratch / "dup.zip").string(), target.string());
        ASSERT_FALSE(r.ok()) << c.label;
        EXPECT_TRUE(starts_with(r.error(), std::string("读取ZIP文件失败: ") + c.reason))
            << c.label << ": " << r.error();
        EXPECT_FALSE(fs::exists(scratch / "out")) << c.label;
    }
    // Every recorded offset is now 4096 too small, so the reader has to work out the shift to find
    // the directory and the local headers.
    write_file(scratch / "stub.zip", std::string(4096, '\x7f') + whole);
    ASSERT_TRUE(extract_zip((scratch / "stub.zip").string(), target.string()).ok());
    EXPECT_EQ(tree(target), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
}

// Two names that land on one path would let the later entry replace the earlier one unseen:
// the archive is refused before anything is written. Names that only look alike are kept.
TEST_F(ZipExtraction, NamesLandingOnOnePathFailBeforeAnyEntry) {
    // `shown` is the second name as the error prints it: backslashes become slashes, but `.` parts
    // and doubled slashes stay.
    const struct {
        std::string first, second, shown;
    } cases[] = {
        {"a/b", "a//b", "a//b"},
        {"a/b", "./a/b", "./a/b"},
        {"a/b", "a/./b", "a/./b"},
        {"a/b", "a\\b", "a/b"},
        {"a", "a/", "a/"},
        {"dir/", "./dir/", "./dir/"},
        {"x.txt", "x.txt", "x.txt"},
        {"a/b/", "a/b/.", "a/b/."},
        // a file where another entry needs a folder
        {"a", "a//b", "a//b"},
        {"a/b/c", "./a/b", "./a/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " then " + c.second);
        // `before.txt` takes position 1, which is why the message speaks of entries 3 and 2.
        const std::string zip = archive({{"before.txt", "b"}, {c.first, "1"}, {c.second, "2"}});
        const Answer a = page_call("extract_zip", {{"zipPath", zip}, {"extractTo", target.string()}});
        ASSERT_FALSE(a.ok);
        EXPECT_EQ(a.text, "读取ZIP条目失败: 第 3 个条目与第 2 个条目解压到同一路径: " + c.shown);
        EXPECT_FALSE(fs::exists(scratch / "out"));
    }
    // Folders on the way to several entries, and a folder entry for one of them, are shared.
    const std::string alike =
        archive({{"a/b", "1"}, {"a/bb", "2"}, {"A/b", "3"}, {"a/b.", "4"}, {"c/d/e", "5"}, {"c/d/", ""}, {"c/f", "6"}});
    ASSERT_TRUE(page_call("extract_zip", {{"zipPath", alike}, {"extractTo", target.string()}}).ok);
    EXPECT_EQ(tree(target),
              (std::set<std::string>{"a/", "a/b", "a/bb", "A/", "A/b", "a/b.", "c/", "c/d/", "c/d/e", "c/f"}));
}

// The hidden file that takes the content is removed with the failure, and
// the file that was there keeps its old content.
TEST_F(ZipExtraction, AFailedEntryKeepsTheOldFileAndLeavesNothingBehind) {
    fs::create_directories(target);
    write_file(target / "keep.txt", "old");
    // The wrong checksum shows only after all 300000 bytes are unpacked, so by then the new
    // content has already been written somewhere.
    const auto r =
        extract_zip(archive({{"keep.txt", std::string(300000, 'n'), 8, true, false, true}}), target.string());
    EXPECT_TRUE(starts_with(r.error(), "读取文件内容失败: ")) << r.error();
    EXPECT_EQ(read_file(target / "keep.txt"), "old");
    EXPECT_EQ(tree(target), std::set<std::string>{"keep.txt"});
}

TEST_F(ZipExtraction, EntriesMovingBetweenFoldersLandInTheirOwn) {
    // The order leaves and re-enters `a/b`, passing through its parent, its child and the root, so
    // a folder carried over from the previous entry would misplace a file.
    ASSERT_TRUE(extract_zip(archive({{"a/b/1.txt", "1"},
                                     {"c/2.txt", "2"},
                                     {"a/b/3.txt", "3"},
                                     {"a/4.txt", "4"},
                                     {"5.txt", "5"},
                                     {"a/b/c/6.txt", "6"},
                                     {"a/b/7.txt", "7"}}),
                            target.string())
                    .ok());
    EXPECT_EQ(tree(target), (std::set<std::string>{"a/", "a/b/", "a/b/1.txt", "a/b/3.txt", "a/4.txt", "a/b/c/",
                                                   "a/b/c/6.txt", "a/b/7.txt", "c/", "c/2.txt", "5.txt"}));
    EXPECT_EQ(read_file(target / "a/b/7.txt"), "7");
    EXPECT_EQ(read_file(target / "a/b/c/6.txt"), "6");
    EXPECT_EQ(read_file(target / "c/2.txt"), "2");
}

// The content streams to its file: an entry of 128 MiB unpacks in a child
// whose address space has room for a small part of it.
TEST_F(ZipExtraction, ALargeEntryUnpacksInLittleMemory) {
    constexpr std::uint32_t kMiB = 1 << 20;
    std::string piece(kMiB, 'z');
    // Scatters letters through the filler so that shifted or lost data shows: position 97 gets
    // `t`, as 97 % 26 is 19.
    for (size_t i = 0; i < piece.size(); i += 97) piece[i] = char('a' + i % 26);
    const std::string zip = archive({{"big/large.bin", piece, 8, true, false, false, 128}});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // The first number in `statm` is the address space in use, in pages. The limit covers the
        // total, so 40 MiB is added to what the child already has; the 128 MiB of content cannot
        // fit in that.
        const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + 40 * rlim_t(kMiB);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
        // `_exit` skips destructors and exit handlers, so the child cannot clean up the scratch
        // folder the parent still needs. An exception, such as a failed allocation, becomes status
        // 2 and does not run on into the test framework.
        try {
            ::_exit(extract_zip(zip, target.string()).ok() ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(tree(target), (std::set<std::string>{"big/", "big/large.bin"}));
    EXPECT_EQ(fs::file_size(target / "big/large.bin"), 128u * kMiB);
    std::ifstream in(target / "big/large.bin", std::ios::binary);
    // The content repeats every MiB, so a read starting on a whole MiB must equal `piece`.
    in.seekg(std::streamoff(77) * kMiB);
    std::string sample(kMiB, '\0');
    in.read(sample.data(), std::streamsize(sample.size()));
    EXPECT_EQ(sample, piece);
}

}  // namespace
