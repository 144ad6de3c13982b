/*
 * Exercises the file commands the page calls: temporary folders and files, whole and pieced saves,
 * strict reads, folder listings and the starting of a file manager or an editor. Some tests call
 * the command functions directly; others send a command name with JSON arguments through page_call
 * and look at the answer's ok flag and text. FileCommands gives each test its own scratch folder
 * and temp root, and Openers adds recording scripts on PATH. Effects are checked on disk as well
 * as in the answer, often by listing a folder, so that a leftover temporary file fails the test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <future>
#include <regex>
#include <set>

#include "chosen_scratch.h"
#include "commands/file_io.h"
#include "commands/filesystem.h"
#include "commands/project.h"
#include "ipc/worker_pool.h"
#include "page_call.h"
#include "paths/app_dirs.h"
#include "paths/temp_root.h"

namespace {

namespace fs = std::filesystem;
namespace cmd = orvane::commands;
using nlohmann::json;
using orvane::ipc::Answer;

// rfind from position 0 can match at the start alone, so the rest of the text is not searched. It
// serves error messages whose fixed beginning is followed by a reason from the system.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class FileCommands : public ::testing::Test {
protected:
    // Counts as a place the page may write to, while a plain ScratchDir does not:
    // CreateAMissingFolderOnlyWhereThePageMayWrite relies on that difference.
    ChosenScratchDir scratch;
    ScratchDir temp_base;
    // Declared after temp_base because it takes that folder's path. Members are destroyed in
    // reverse order, so the override ends before the folder it names.
    TempFolderOverride temp{temp_base.path()};
};

TEST_F(FileCommands, TempDirsAreFreshPrivateFoldersInTheTempRoot) {
    const auto a = cmd::create_temp_dir();
    const auto b = cmd::create_temp_dir();
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(*a, *b);
    const fs::path root = *orvane::paths::private_temp_root();
    for (const std::string& p : {*a, *b}) {
        EXPECT_EQ(fs::path(p).parent_path(), root);
        EXPECT_TRUE(std::regex_match(fs::path(p).filename().string(), std::regex("orvane_[A-Za-z0-9]{10}"))) << p;
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask keeps the nine permission bits; 0700 gives the owner full access and the group
        // and others none.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST_F(FileCommands, BlobToTempTakesOnlyAPlainName) {
    const cmd::ByteBuffer bytes = {0, 1, 2, 255};
    const auto ok = cmd::save_blob_to_temp(bytes, "debug_start.sh");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(fs::path(*ok), *orvane::paths::private_temp_root() / "debug_start.sh");
    // The expected string is given its length of 4, since it starts with a zero byte and would
    // otherwise be empty. The bytes 0 and 255 show that the data is written by length and not as
    // text.
    EXPECT_EQ(read_file(*ok), std::string("\0\1\2\xff", 4));

    // Besides the empty name, the dot names and those with a slash, names with a backslash or a
    // drive letter are refused too, although Linux would accept them as ordinary file names.
    for (const std::string name : {"", ".", "..", "a/b", "../escape", "a\\b", "C:x", "z:"}) {
        const auto r = cmd::save_blob_to_temp(bytes, name);
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_TRUE(starts_with(r.error(), "保存Blob到临时文件失败: ")) << r.error();
    }
    EXPECT_FALSE(fs::exists(temp_base / "escape"));
    EXPECT_EQ(fs::directory_iterator(*orvane::paths::private_temp_root())->path().filename(), "debug_start.sh");
}

TEST_F(FileCommands, BlobToTempNeverFollowsALink) {
    const fs::path outside = scratch / "outside";
    write_file(outside, "keep");
    // The link sits under the very name the command is about to write. Following it would put 'x'
    // into the outside file, so the call has to fail and leave that file's text alone.
    fs::create_symlink(outside, *orvane::paths::private_temp_root() / "planted");
    const auto r = cmd::save_blob_to_temp({'x'}, "planted");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(read_file(outside), "keep");
}

TEST_F(FileCommands, WritersCreateMissingFoldersAndReplaceWholly) {
    const fs::path deep = scratch / "a" / "b" / "c.txt";
    ASSERT_TRUE(cmd::write_text_file(deep.string(), "").ok());
    EXPECT_EQ(read_file(deep), "");
    ASSERT_TRUE(cmd::save_blob_to_file({'h', 'i'}, (scratch / "x" / "y.bin").string()).ok());
    EXPECT_EQ(read_file(scratch / "x" / "y.bin"), "hi");
    // The old file is 1000 bytes and the new text 3, so writing over the start without cutting the
    // rest would leave a tail of 'o' and fail the comparison.
    write_file(scratch / "p.ovproject", std::string(1000, 'o'));
    ASSERT_TRUE(cmd::save_project_file((scratch / "p.ovproject").string(), "new").ok());
    EXPECT_EQ(read_file(scratch / "p.ovproject"), "new");

    write_file(scratch / "file", "");
    // The calls run while this array is filled, and their errors are kept. A regular file stands
    // where a parent folder is needed, so making the folder fails first; where the target is
    // itself a folder, the parent exists and the write fails instead. The prefix tells the user
    // which of the two steps went wrong.
    const struct {
        std::string error;
        std::string prefix;
    } blocked[] = {
        {cmd::write_text_file((scratch / "file" / "t").string(), "x").error(), "创建父目录失败: "},
        {cmd::save_blob_to_file({1}, (scratch / "file" / "t").string()).error(), "创建目录失败: "},
        {cmd::save_project_file((scratch / "file" / "t").string(), "x").error(), "创建目录失败: "},
        {cmd::create_directory((scratch / "file").string()).error(), "创建目录失败: "},
        {cmd::write_text_file(scratch.path().string(), "x").error(), "写入文件失败: "},
        {cmd::save_blob_to_file({1}, scratch.path().string()).error(), "保存Blob到文件失败: "},
        {cmd::save_project_file(scratch.path().string(), "x").error(), "保存文件失败: "},
    };
    for (const auto& b : blocked) EXPECT_TRUE(starts_with(b.error, b.prefix)) << b.error;
}

TEST_F(FileCommands, ProjectFilesReadBackStrictly) {
    write_file(scratch / "empty", "");
    EXPECT_EQ(cmd::read_project_file((scratch / "empty").string(), std::nullopt)->dump(), R"({"content":""})");
    // The byte order mark and the CRLF must come back unchanged: this read does not tidy the text.
    write_file(scratch / "bom", "\xEF\xBB\xBFline\r\n");
    EXPECT_EQ((*cmd::read_project_file((scratch / "bom").string(), std::nullopt))["content"], "\xEF\xBB\xBFline\r\n");
    // Four ways to break UTF-8: a byte that cannot occur, an overlong form of '/', an encoded
    // surrogate, and a three-byte character cut after two bytes. The read fails on each instead of
    // putting in replacement characters.
    for (const std::string bad : {"\xff", "a\xC0\xAF", "\xED\xA0\x80", "ok\xE4\xB8"}) {
        write_file(scratch / "bad", bad);
        const auto r = cmd::read_project_file((scratch / "bad").string(), std::nullopt);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(starts_with(r.error(), "读取文件失败: ")) << r.error();
    }
    EXPECT_TRUE(
        starts_with(cmd::read_project_file((scratch / "none").string(), std::nullopt).error(), "读取文件失败: "));
}

// The open road's reply: a plain JSON text comes as the reply's own value (in ASCII when it is
// mostly ASCII, else as it stands), any other text as the text read_project_file answers, for the
// page to judge.
TEST_F(FileCommands, ProjectDocumentsComeAsTheirJsonValue) {
    // 2000 nested arrays are valid JSON, yet they belong to the texts handed over as they are, so
    // nesting depth also decides which form the reply takes.
    const std::string deep = std::string(2000, '[') + std::string(2000, ']');
    // in_ascii tells which form the reply must take. The runs of 200 and 60 dashes make documents
    // with other characters in them mostly ASCII; the last one is short and largely Chinese, so it
    // is expected as it stands.
    const struct {
        std::string bytes;
        bool in_ascii;
    } plain[] = {
        {"{\n  \"名称\": [1, -2.5e3, true, null, \"\\u00e9\\n é 😀 \\\" \\ud83d\\ude00\"],\n  \"€\": {},\n  \"pad\": "
         "\"" +
             std::string(200, '-') + "\"\n}\n",
         true},
        {"\xEF\xBB\xBF{\"ß\":\"\xEF\xBB\xBF\", \"pad\": \"" + std::string(60, '-') + "\"}", true},
        {"null", true},
        {" [ ] ", true},
        {"\xEF\xBB\xBF{\"文本\": \"窗口😀窗口\", \"n\": 1}", false},
    };
    // These are valid UTF-8 but are not passed on as a JSON value: nothing to parse, a cut-off
    // text, two values, a trailing comma, a raw control character, a number of 2^64 (one above the
    // largest unsigned 64-bit integer), half of a surrogate pair, and the deep nesting.
    const std::string other[] = {
        "",
        "\xEF\xBB\xBF",
        R"({"canvasList": [)",
        "{} {}",
        "{\"a\":1,}",
        "{\"a\":\"\x01\"}",
        // what the page's JSON.parse may read but the host does not vouch for
        R"({"n":18446744073709551616})",
        R"(["\ud800"])",
        deep,
    };
    const auto read = [&](const std::string& bytes) {
        write_file(scratch / "p.ovproject", bytes);
        return page_call("read_project_document", {{"filePath", (scratch / "p.ovproject").string()}});
    };
    for (const auto& c : plain) {
        SCOPED_TRACE(c.bytes);
        const Answer a = read(c.bytes);
        ASSERT_TRUE(a.ok) << a.text;
        // A leading mark is three bytes and is not part of the document in the reply. The mark
        // inside the string of the second case is data and must survive, so just the front is cut.
        const std::string unmarked = c.bytes.starts_with("\xEF\xBB\xBF") ? c.bytes.substr(3) : c.bytes;
        EXPECT_EQ(json::parse(a.text), (json{{"document", json::parse(unmarked)}}));
        // In the ASCII form escapes replace the other characters, so the text differs from the
        // file and its value is what was compared above. In the other form the file's own
        // characters and spacing must follow the key unchanged.
        if (c.in_ascii)
            EXPECT_TRUE(std::all_of(a.text.begin(), a.text.end(), [](char b) { return (b & 0x80) == 0; })) << a.text;
        else EXPECT_EQ(a.text, "{\"document\":" + unmarked + "}");
    }
    for (const std::string& bytes : other) {
        SCOPED_TRACE(bytes.substr(0, 40));
        const Answer a = read(bytes);
        ASSERT_TRUE(a.ok) << a.text;
        // Here the whole file comes back under "content", a leading mark included, and the answer
        // still counts as a success.
        EXPECT_EQ(a.text, (json{{"content", bytes}}).dump());
    }
    // Bad UTF-8 is an error even inside something shaped like JSON; it does not fall back to the
    // text form, which could not carry those bytes.
    for (const std::string bad : {"\xff", "{\"a\":\"\xC0\xAF\"}", "{\"a\":\"\xED\xA0\x80\"}", "{\"a\":\"ok\xE4\xB8"}) {
        EXPECT_EQ(read(bad).text, "读取文件失败: stream did not contain valid UTF-8");
    }
    const Answer missing = page_call("read_project_document", {{"filePath", (scratch / "none").string()}});
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(starts_with(missing.text, "读取文件失败: ")) << missing.text;
}

// Pictures are not UTF-8: every byte value must come back, in base64 of each padding length.
TEST_F(FileCommands, BinaryFilesReadBackAsBase64) {
    // Eight bytes are two groups of three with two left over, which gives one '='; three bytes
    // fill a group and need none. The strings with an explicit length are built that way so that a
    // zero byte does not end them.
    const struct {
        std::string bytes;
        std::string base64;
    } cases[] = {
        {"", ""},
        {std::string("\x89PNG\r\n\x1a\n", 8), "iVBORw0KGgo="},
        {std::string("\0\xff", 2), "AP8="},
        {"abc", "YWJj"},
    };
    for (const auto& c : cases) {
        write_file(scratch / "icon.png", c.bytes);
        const auto r = cmd::read_binary_file((scratch / "icon.png").string(), std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, c.base64);
    }
    // Joining the empty name gives the scratch folder itself with a trailing slash, so this tries
    // a folder as well as a missing file.
    for (const std::string missing : {"none.png", ""}) {
        const auto r = cmd::read_binary_file((scratch / missing).string(), std::nullopt);
        ASSERT_FALSE(r.ok()) << missing;
        EXPECT_TRUE(starts_with(r.error(), "读取文件失败: ")) << r.error();
    }
}

// A component folder's files are read only where they really lie inside
// it: a link out of it, however it is reached, is refused unread, and so is
// a hard link and every file of a folder that is itself a link.
TEST_F(FileCommands, ReadsWithinAFolderStayInsideItsRealPath) {
    const fs::path folder = scratch / "dev/ov-card";
    write_file(folder / "config.js", "export default {}");
    write_file(folder / "assets/icon.png", "png");
    write_file(scratch / "private/key.txt", "secret");
    write_file(scratch / "dev/ov-cardx/config.js", "neighbour");
    fs::create_symlink(scratch / "private/key.txt", folder / "index.vue");
    fs::create_symlink(scratch / "private/key.txt", folder / "icon.png");
    fs::create_symlink("assets/icon.png", folder / "logo.png");
    fs::create_directory_symlink(scratch / "private", folder / "linked");
    fs::create_symlink(scratch / "dev/ov-cardx/config.js", folder / "readme.md");
    // The alias leads to the component folder. A file reached through it is read when the real
    // folder is given as the limit, because its real place is inside; the alias given as the limit
    // is refused. The forms ending in "/" and "/." matter because the system follows a link
    // written that way, which would hide that it is one.
    fs::create_directory_symlink(folder, scratch / "dev/alias");
    fs::create_hard_link(scratch / "private/key.txt", folder / "hard.txt");
    const struct {
        fs::path file;
        std::string within;
        bool read;
    } cases[] = {
        {folder / "config.js", folder.string(), true},
        {folder / "assets/icon.png", folder.string(), true},
        {folder / "logo.png", folder.string(), true},  // a link that stays inside
        {scratch / "dev/alias/config.js", folder.string(), true},
        {folder / "config.js", folder.string() + "/", true},
        {folder / "index.vue", folder.string(), false},
        {folder / "icon.png", folder.string(), false},
        {folder / "linked/key.txt", folder.string(), false},
        {folder / "readme.md", folder.string(), false},  // a neighbour whose name only starts alike
        {folder / "../../private/key.txt", folder.string(), false},
        {folder / "config.js", (scratch / "dev/none").string(), false},
        {folder, folder.string(), false},
        // a component folder that is itself a link would make its target count as inside
        {folder / "config.js", (scratch / "dev/alias").string(), false},
        {folder / "config.js", (scratch / "dev/alias/").string(), false},
        {folder / "config.js", (scratch / "dev/alias/.").string(), false},
        // a second name of a file elsewhere reads like the folder's own file
        {folder / "hard.txt", folder.string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string() + " within " + c.within);
        // The text and the binary reader run through the same table, so the folder rule cannot be
        // changed in one of them unnoticed.
        const auto text = cmd::read_project_file(c.file.string(), c.within);
        const auto bytes = cmd::read_binary_file(c.file.string(), c.within);
        EXPECT_EQ(text.ok(), c.read) << (text.ok() ? text->dump() : text.error());
        EXPECT_EQ(bytes.ok(), c.read) << (bytes.ok() ? *bytes : bytes.error());
        // Readable cases have no error to compare. For the folder itself just the failure is
        // required, so the exact message below is not asked of it.
        if (c.read || c.file == folder) continue;
        // The page's withinFolder argument must lead to the same refusal as the direct call.
        EXPECT_EQ(page_call("read_project_file", {{"filePath", c.file.string()}, {"withinFolder", c.within}}).text,
                  text.error());
        const std::string refused = "读取文件失败: 文件的实际位置在所给文件夹之外: " + c.file.string();
        EXPECT_EQ(text.error(), refused);
        EXPECT_EQ(bytes.error(), refused);
    }
    // Without a folder, a link is read as before.
    EXPECT_EQ((*cmd::read_project_file((folder / "index.vue").string(), std::nullopt))["content"], "secret");
}

// The child may write only a few bytes, so the save fails half way, as a
// full disk would; the old project must survive and no temporary file stay.
TEST_F(FileCommands, AnInterruptedSaveLeavesTheOldFile) {
    const fs::path target = scratch / "p.ovproject";
    write_file(target, "old content");
    // The size limit holds for a whole process and would hit the test's own writes, so the save
    // runs in a child. A failed EXPECT there would not reach this process, which is why the
    // verdict travels in the exit status.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // No file may grow past 4 bytes. With SIGXFSZ ignored, a write beyond that returns an
        // error where it would otherwise kill the process, and the save gets the chance to clean
        // up.
        const rlimit limit{4, 4};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 65536 bytes against a limit of 4, so the write cannot finish. The child then leaves
        // through _exit, which runs no destructors or exit handlers in the copied process.
        const auto r = cmd::save_project_file(target.string(), std::string(1 << 16, 'n'));
        ::_exit(!r.ok() && starts_with(r.error(), "保存文件失败: ") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Status 0 means the save failed with the expected message; a save that succeeded or a child
    // ended by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(target), "old content");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(scratch.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"p.ovproject"});
}

// A file sent in pieces replaces the old one only with its last piece, keeps the old one's
// permissions and leaves nothing beside it. A later piece with no save begun before it fails
// and leaves the old file; a file of the user's own at an old partial file's name stays.
TEST_F(FileCommands, AProjectSavedInPiecesReplacesTheFileAtTheLastPiece) {
    const fs::path target = scratch / "p.ovproject";
    write_file(target, "old content");
    // Owner read and write is tighter than the usual default for new files, so a replacement that
    // did not take over the old permissions would show.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // The first piece returns the id of the save, and the later pieces must carry it. The two
    // flags mark the first and the last piece; true and false here begin a save without finishing
    // it.
    const auto begun =
        cmd::save_project_file_piece(target.string(), "{\n  \"a\"", true, false, std::nullopt, std::nullopt);
    ASSERT_TRUE(begun.ok());
    ASSERT_TRUE(cmd::save_project_file_piece(target.string(), ": 1", false, false, *begun, std::nullopt).ok());
    EXPECT_EQ(read_file(target), "old content");
    ASSERT_TRUE(cmd::save_project_file_piece(target.string(), "\n}", false, true, *begun, std::nullopt).ok());
    EXPECT_EQ(read_file(target), "{\n  \"a\": 1\n}");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A piece can be first and last at once: it needs no id, and a missing parent folder is made
    // as in a whole save.
    ASSERT_TRUE(cmd::save_project_file_piece((scratch / "new" / "q.ovproject").string(), "whole", true, true,
                                             std::nullopt, std::nullopt)
                    .ok());
    EXPECT_EQ(read_file(scratch / "new" / "q.ovproject"), "whole");

    // This id was used up by its last piece above, so it no longer names a save, and the tail must
    // not become a file by itself.
    const auto late = cmd::save_project_file_piece(target.string(), "tail", false, true, *begun, std::nullopt);
    ASSERT_FALSE(late.ok());
    EXPECT_TRUE(starts_with(late.error(), "保存文件失败: ")) << late.error();
    write_file(scratch / "elsewhere", "keep");
    // A file with a predictable partial name must be neither used nor cleared away by the next
    // save; its text and its name are both checked at the end.
    write_file(scratch / ".p.ovproject.partial", "the user's own");
    const auto next = cmd::save_project_file_piece(target.string(), "x", true, false, std::nullopt, std::nullopt);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(read_file(target), "{\n  \"a\": 1\n}");
    ASSERT_TRUE(cmd::save_project_file_piece(target.string(), "y", false, true, *next, std::nullopt).ok());
    EXPECT_EQ(read_file(target), "xy");
    EXPECT_EQ(read_file(scratch / ".p.ovproject.partial"), "the user's own");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(scratch.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"p.ovproject", "new", "elsewhere", ".p.ovproject.partial"}));
}

// Temporary files earlier crashes left beside the project go at its next save; a save still
// writing (its temporary file locked), other files' temporaries and look-alike names stay.
TEST_F(FileCommands, StaleTemporaryFilesGoAtTheNextSave) {
    const fs::path target = scratch / "p.ovproject";
    const std::vector<std::string> stale{".p.ovproject.a1B2c3D4.tmp", ".p.ovproject.ZZZZ9999.tmp"};
    // A stale name is a dot, the project's file name, a dot, eight letters or digits and ".tmp".
    // "inflight" has eight letters and stays just because it is locked; "short" has five, one name
    // belongs to another project, and one lacks the leading dot. The folder dir12345 fits the
    // pattern but is not a file, so it stays too.
    const std::vector<std::string> kept{".p.ovproject.inflight.tmp", ".q.ovproject.a1B2c3D4.tmp",
                                        ".p.ovproject.short.tmp", "p.ovproject.a1B2c3D4.tmp", "notes.txt"};
    for (const auto& name : stale) write_file(scratch / name, "half a project");
    for (const auto& name : kept) write_file(scratch / name, "x");
    fs::create_directory(scratch / ".p.ovproject.dir12345.tmp");
    // flock belongs to this open descriptor, so the lock lasts until the close after the save. The
    // save opens the file for itself and meets the lock although it runs in the same process.
    const int busy = ::open((scratch / ".p.ovproject.inflight.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    ASSERT_TRUE(cmd::save_project_file(target.string(), "new content").ok());
    ::close(busy);
    EXPECT_EQ(read_file(target), "new content");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(scratch.path())) names.insert(e.path().filename().string());
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"p.ovproject", ".p.ovproject.dir12345.tmp"});
    EXPECT_EQ(names, expected);
}

// Lists one level and keeps bare names. A set makes the comparison independent of the order in
// which the directory yields them.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A file opened through a link is written into the file the link names, whichever writer
// replaces it: the link stays a link, and nothing is left beside either of them.
TEST_F(FileCommands, WritesThroughALinkReplaceItsTargetAndKeepTheLink) {
    const fs::path real = scratch / "real";
    const fs::path links = scratch / "links";
    write_file(real / "p.ovproject", "old");
    fs::create_directories(links);
    fs::create_symlink(real / "p.ovproject", links / "absolute");
    // A relative target counts from the folder that holds the link, here
    // links/../real/p.ovproject, and not from the working directory. "chained" takes two steps to
    // reach the file, and "dangling" names one that does not exist yet, so the write has to create
    // it at the far end.
    fs::create_symlink("../real/p.ovproject", links / "relative");
    fs::create_symlink("relative", links / "chained");
    fs::create_symlink("../real/fresh.ovproject", links / "dangling");
    using Writer = std::function<orvane::Status(const std::string& path, const std::string& text)>;
    // Gives the three ways of writing one signature, so each link is tried with each of them.
    const struct {
        std::string name;
        Writer write;
    } writers[] = {
        {"save", [](const std::string& path, const std::string& text) { return cmd::save_project_file(path, text); }},
        {"export",
         [](const std::string& path, const std::string& text) {
             return cmd::save_blob_to_file(cmd::ByteBuffer(text.begin(), text.end()), path);
         }},
        {"pieces",
         [](const std::string& path, const std::string& text) {
             // The text is split after three characters: "pieces via absolute" goes as "pie" and
             // "ces via absolute". If the first piece fails there is no id to go on with, so its
             // error is the result.
             const auto head =
                 cmd::save_project_file_piece(path, text.substr(0, 3), true, false, std::nullopt, std::nullopt);
             if (!head.ok()) return orvane::Status(orvane::fail(head.error()));
             const auto tail = cmd::save_project_file_piece(path, text.substr(3), false, true, *head, std::nullopt);
             return tail.ok() ? orvane::Status(nullptr) : orvane::Status(orvane::fail(tail.error()));
         }},
    };
    // "dangling" must come first: the check of the real folder below expects fresh.ovproject in
    // each round, and this case is what creates it.
    const struct {
        std::string link;
        std::string target;
    } cases[] = {
        {"dangling", "fresh.ovproject"},  // only for the first writer: then its target exists
        {"absolute", "p.ovproject"},
        {"relative", "p.ovproject"},
        {"chained", "p.ovproject"},
    };
    for (const auto& w : writers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(w.name + " through " + c.link);
            // The text differs for each writer and link, so what an earlier round left in the file
            // cannot pass for this one's result.
            const std::string text = w.name + " via " + c.link;
            const auto r = w.write((links / c.link).string(), text);
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_TRUE(fs::is_symlink(links / c.link));
            EXPECT_EQ(read_file(real / c.target), text);
            EXPECT_EQ(names_in(links), (std::set<std::string>{"absolute", "relative", "chained", "dangling"}));
            EXPECT_EQ(names_in(real), (std::set<std::string>{"p.ovproject", "fresh.ovproject"}));
        }
    }
    // A link to itself has no target to replace. The save must report that and not put a regular
    // file in the link's place.
    fs::create_symlink("loop", links / "loop");
    const auto looped = cmd::save_project_file((links / "loop").string(), "x");
    ASSERT_FALSE(looped.ok());
    EXPECT_TRUE(starts_with(looped.error(), "保存文件失败: ")) << looped.error();
    EXPECT_TRUE(fs::is_symlink(links / "loop"));
}

// A read ends whatever lies at the path: what is not a regular file, or is larger than the
// program reads, is refused unread, and no such call ties up a thread of the quick commands.
TEST_F(FileCommands, ReadsOnlyRegularFilesOfABoundedSize) {
    const fs::path fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = scratch / "huge.ovproject";
    write_file(huge, "");
    // One byte above the limit, the smallest size that is over it.
    fs::resize_file(huge, cmd::kLargestReadBytes + 1);  // sparse: nothing of it is on disk
    // A plain read would go wrong on each in its own way: opening the fifo waits for a writer,
    // /dev/zero has no end, a folder has no bytes to give, and the huge file would fill memory.
    const struct {
        fs::path file;
        std::string reason;
    } refused[] = {
        {fifo, "不是普通文件: "},
        {"/dev/zero", "不是普通文件: "},
        {scratch.path(), "不是普通文件: "},
        {huge, "文件超过512 MiB的读取上限: "},
    };
    for (const auto& c : refused) {
        for (const char* command : {"read_project_file", "read_project_document", "read_binary_file"}) {
            const Answer a = page_call(command, {{"filePath", c.file.string()}});
            ASSERT_FALSE(a.ok) << command << " " << c.file;
            EXPECT_EQ(a.text, "读取文件失败: " + c.reason + c.file.string()) << command;
        }
    }
    // Existence is a separate question from readability: the fifo is there, so the answer is true
    // although the reads above refuse it.
    EXPECT_EQ(page_call("check_file_exists", {{"filePath", fifo.string()}}).text, "true");
    // a NUL is refused, not cut: the file before it is not read
    const fs::path plain = scratch / "plain.ovproject";
    write_file(plain, "{}");
    for (const char* command : {"read_project_file", "read_project_document", "read_binary_file"}) {
        // The NUL is added as a string of its own because a plain literal would end at it and the
        // path would lose its tail before the call.
        const Answer a = page_call(command, {{"filePath", plain.string() + std::string(1, '\0') + "x"}});
        ASSERT_FALSE(a.ok) << command;
        EXPECT_EQ(a.text, "读取文件失败: file name contained an unexpected NUL byte") << command;
    }
}

// Calls reach the quick commands' pool as the bridge hands them over: more reads of a FIFO
// nobody writes than the pool has threads, and then the calls a user needs next.
TEST_F(FileCommands, FifoReadsLeaveThePoolToTheCallsAfterThem) {
    const fs::path fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::future<Answer>> answers;
    std::vector<std::function<void()>> batch;
    // Just queues a call: nothing runs until the batch is submitted. The promise is held by
    // shared_ptr because std::function needs a copyable callable and a promise can only be moved.
    // Answers keep the order of the sends.
    const auto send = [&](const std::string& name, const json& args) {
        auto promise = std::make_shared<std::promise<Answer>>();
        answers.push_back(promise->get_future());
        batch.push_back([name, args, promise] { promise->set_value(page_call(name, args)); });
    };
    constexpr int kReads = 70;
    for (int i = 0; i < kReads; ++i)
        send(i % 2 ? "read_binary_file" : "read_project_file", {{"filePath", fifo.string()}});
    send("check_file_exists", {{"filePath", fifo.string()}});
    send("save_project_file", {{"filePath", (scratch / "p.ovproject").string()}, {"content", "{}"}});
    // One batch puts the 70 reads ahead of the two calls that matter. Had the reads waited on the
    // fifo, they would hold the threads and the first get below would not return. Indexes 70 and
    // 71 are the existence check and the save.
    orvane::ipc::WorkerPool::shared().submit_all(std::move(batch));
    for (int i = 0; i < kReads; ++i) EXPECT_EQ(answers[i].get().text, "读取文件失败: 不是普通文件: " + fifo.string());
    EXPECT_EQ(answers[kReads].get().text, "true");
    EXPECT_TRUE(answers[kReads + 1].get().ok);
    EXPECT_EQ(read_file(scratch / "p.ovproject"), "{}");
}

// Writers never wait on a FIFO either, nor turn it into a file; the zip extraction opens it
// without waiting and refuses it.
TEST_F(FileCommands, WritersAndTheZipExtractionRefuseAFifo) {
    const fs::path fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string command;
        json args;
        std::string prefix;
    } cases[] = {
        {"write_text_file", {{"filePath", fifo.string()}, {"content", "x"}}, "写入文件失败: "},
        {"extract_zip", {{"zipPath", fifo.string()}, {"extractTo", (scratch / "out").string()}}, "打开ZIP文件失败: "},
    };
    for (const auto& c : cases) {
        const Answer a = page_call(c.command, c.args);
        ASSERT_FALSE(a.ok) << c.command;
        EXPECT_TRUE(starts_with(a.text, c.prefix)) << a.text;
        // Looks at the path itself after the refusal: a writer that renames a new file into place
        // could have replaced the fifo without ever opening it.
        struct stat st {};
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    // The archive is refused before the target folder is made, so a failed extraction leaves
    // nothing behind.
    EXPECT_FALSE(fs::exists(scratch / "out"));
}

TEST_F(FileCommands, DirectoriesListNamesOnly) {
    // A missing folder lists as empty and is not an error, whereas a regular file at the path,
    // further down, is one.
    EXPECT_EQ(*cmd::read_directory((scratch / "missing").string()), std::vector<std::string>{});
    EXPECT_EQ(*cmd::read_directory(scratch.path().string()), std::vector<std::string>{});
    fs::create_directory(scratch / "sub");
    write_file(scratch / "f.txt", "x");
    auto names = *cmd::read_directory(scratch.path().string());
    // A directory yields its entries in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f.txt", "sub"}));
    EXPECT_TRUE(starts_with(cmd::read_directory((scratch / "f.txt").string()).error(), "读取目录失败: "));
    // Making a folder that already exists succeeds, so callers need not check first.
    EXPECT_TRUE(cmd::create_directory((scratch / "sub").string()).ok());
    EXPECT_TRUE(cmd::create_directory((scratch / "n" / "m").string()).ok());
    EXPECT_TRUE(fs::is_directory(scratch / "n" / "m"));
}

}  // namespace

namespace {

// Fake openers on PATH record the arguments they were started with.
class Openers : public FileCommands {
protected:
    void SetUp() override {
        fs::create_directory(scratch / "bin");
        for (const char* program : {"xdg-open", "code"}) {
            const fs::path script = scratch / "bin" / program;
            // The script writes one argument per line to a temporary name and then renames it, so
            // recorded cannot see half a record. mv is called by its full path because PATH will
            // hold nothing but this folder.
            write_file(script,
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && /bin/mv \"$0.args.tmp\" \"$0.args\"\n");
            fs::permissions(script, fs::perms::owner_all);
        }
        // Copied into a string, since the pointer from getenv may not survive the setenv that
        // follows.
        old_path_ = std::getenv("PATH");
        ::setenv("PATH", (scratch / "bin").c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }

    std::string recorded(const char* program) {
        const fs::path file = scratch / "bin" / (std::string(program) + ".args");
        // Waits at most 500 times 10 ms, about 5 seconds, for the opener, which may still be
        // running after the command has returned.
        for (int i = 0; i < 500 && !fs::exists(file); ++i) ::usleep(10000);
        return read_file(file);
    }

    std::string old_path_;
};

TEST_F(Openers, GetTheAbsolutePathAsOneArgumentAfterCreatingIt) {
    const fs::path cwd = fs::current_path();
    // The names below are relative, so the working directory decides where they land. It is put
    // back before the first ASSERT, which could leave the test early and strand later tests in the
    // scratch folder.
    fs::current_path(scratch.path());
    const auto explorer = cmd::open_directory_in_explorer("-n new");
    const auto vscode = cmd::open_directory_in_vscode("--help");
    fs::current_path(cwd);
    ASSERT_TRUE(explorer.ok()) << explorer.error();
    ASSERT_TRUE(vscode.ok()) << vscode.error();
    EXPECT_TRUE(fs::is_directory(scratch / "-n new"));
    EXPECT_EQ(recorded("xdg-open"), (scratch / "-n new").string() + "\n");
    // Both names begin with a dash and could be taken for options. The absolute path starts with
    // '/', which prevents that, and the editor is also given "--" in front; the file manager's
    // opener gets the path alone.
    EXPECT_EQ(recorded("code"), "--\n" + (scratch / "--help").string() + "\n");
}

// A missing folder is made only where the page may write, the program's default development
// folder itself included; one that exists opens wherever it is.
TEST_F(Openers, CreateAMissingFolderOnlyWhereThePageMayWrite) {
    const fs::path dev_folder = orvane::paths::app_data_dir() / std::string(cmd::kDefaultDevFolderName);
    const ScratchDir elsewhere;
    fs::create_directory(elsewhere / "there");
    // By its text scratch/out/new lies in the chosen folder, but the link takes it to the other
    // one, so it must be judged by its real place. The refusal still names the path as it was
    // given.
    fs::create_directory_symlink(elsewhere.path(), scratch / "out");
    const std::string refusal = "创建目录失败: 拒绝写入未在文件夹对话框中选择的位置: ";
    const struct {
        fs::path folder;
        std::string refused;  // empty: opened
    } cases[] = {
        {scratch / "made" / "deep", ""},
        {dev_folder, ""},
        {elsewhere / "there", ""},
        {elsewhere / "new" / "deep", refusal + (elsewhere / "new" / "deep").string()},
        {scratch / "out" / "new", refusal + (scratch / "out" / "new").string()},
    };
    for (const char* command : {"open_directory_in_explorer", "open_directory_in_vscode"}) {
        const std::string program = std::string(command).ends_with("vscode") ? "code" : "xdg-open";
        const std::string head = program == "code" ? "--\n" : "";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(command) + " " + c.folder.string());
            const Answer a = page_call(command, {{"dirPath", c.folder.string()}});
            if (c.refused.empty()) {
                ASSERT_TRUE(a.ok) << a.text;
                EXPECT_TRUE(fs::is_directory(c.folder));
                EXPECT_EQ(recorded(program.c_str()), head + c.folder.string() + "\n");
                // Removes the record so that the next recorded call waits for a new one and does
                // not read this one again.
                fs::remove(scratch / "bin" / (program + ".args"));
            } else {
                EXPECT_EQ(a.text, c.refused);
                EXPECT_FALSE(fs::exists(c.folder));
            }
        }
        // The second command must start without these folders as well, or it would merely open
        // what the first one made.
        fs::remove_all(scratch / "made");
        fs::remove_all(dev_folder);
    }
    // Covers the upper part of new/deep too: a refusal must not leave half of the path created.
    EXPECT_FALSE(fs::exists(elsewhere / "new"));
}

TEST_F(Openers, AMissingProgramIsNamed) {
    // PATH holds just this folder, so once the scripts are gone the lookup fails even on a machine
    // that has the real programs installed.
    fs::remove(scratch / "bin" / "code");
    fs::remove(scratch / "bin" / "xdg-open");
    EXPECT_EQ(cmd::open_directory_in_vscode(scratch.path().string()).error(),
              "打开VSCode失败: program not found，请确保VSCode已安装并添加到PATH");
    EXPECT_EQ(cmd::open_directory_in_explorer(scratch.path().string()).error(),
              "打开文件管理器失败: program not found");
}

}  // namespace
