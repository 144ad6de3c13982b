/*
 * Drives start_updater and restart_through_updater against a loopback HTTP server and a scratch
 * program folder, with a shell script standing in as the updater. The fixture lays out a running
 * program, a signed new program and the served script with its signature; a test then spoils or
 * ages one of these and looks at the result. The script runs as a separate process and reports by
 * writing files beside itself, so a test waits for the file `ran` before it reads what the script
 * left.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "commands/auto_update.h"
#include "commands/pieced_save.h"
#include "update_test_support.h"

namespace {

using namespace orvane::commands;
using namespace update_test;
using namespace std::chrono_literals;
using orvane::Status;

constexpr char kUpdaterPath[] = "/update/linux/orvane-updater";

// Records how it was started beside itself.
constexpr char kStubUpdater[] = R"(#!/bin/sh
dir=$(dirname "$0")
ls -l /proc/$$/fd/ > "$dir/fds"
echo $$ $(cut -d' ' -f6 /proc/$$/stat) > "$dir/session"
printf '%s\n' "$@" > "$dir/ran.tmp" && mv "$dir/ran.tmp" "$dir/ran"
)";

// Polls up to 1000 times, 10 ms apart, so it gives up after about ten seconds. The closing check
// decides the result, whichever condition ended the loop.
bool wait_for(const fs::path& file) {
    for (int i = 0; i < 1000 && !fs::exists(file); ++i) std::this_thread::sleep_for(10ms);
    return fs::exists(file);
}

// The default paths are built from `scratch`, so it has to be declared before them.
struct RestartFixture {
    ScratchDir scratch;
    fs::path app = scratch / "app";
    fs::path running = app / "orvane";
    // options() trusts only the publisher; the stranger's signatures are well formed but match no
    // configured key.
    SigningKey publisher, stranger;
    LoopbackServer server;
    // Read at each request, so a test can replace it after the server has started.
    std::string served_signature;
    // Requests by path. The server's threads write it while the test thread reads it, hence the
    // lock.
    std::map<std::string, int> hits;
    std::mutex lock;

    // A given folder replaces `app`, and `running` has to be set again because it was derived from
    // the default one.
    explicit RestartFixture(const fs::path& folder = {}) {
        if (!folder.empty()) {
            app = folder;
            running = app / "orvane";
        }
        served_signature = publisher.sign(kStubUpdater);
        put_file(running, "running program");
        put_file(app / "orvane_new", "new program");
        put_file(app / "orvane_new.sig", publisher.sign("new program"));
        // The handler keeps a pointer to this fixture, so the fixture must stay where it was
        // built. A program and its signature count under separate paths, and a path outside
        // /update/linux/ matches no route, which also ends in 404.
        server.routes().Get(R"(/update/linux/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                const std::lock_guard guard(lock);
                ++hits[req.path];
            }
            if (req.path == kUpdaterPath) res.set_content(kStubUpdater, "application/octet-stream");
            else if (req.path == std::string(kUpdaterPath) + ".sig")
                res.set_content(served_signature, "application/octet-stream");
            else res.status = 404;
        });
        server.start();
    }

    // Returns a fresh copy each time, so a test can change the keys or the server address without
    // touching the fixture.
    RestartOptions options() const { return {running, {server.base(), {publisher.public_hex()}}, {10s, {}}}; }

    // An updater already in the folder, last written `age` ago, signed by the publisher.
    void place_updater(const std::string& content, std::chrono::seconds age) {
        put_file(app / "orvane-updater", content);
        put_file(app / "orvane-updater.sig", publisher.sign(content));
        fs::permissions(app / "orvane-updater", fs::perms::owner_all);
        // Has to come after the write, which would set the time to now. A negative age gives a
        // date in the future: -86400 s is one day ahead.
        fs::last_write_time(app / "orvane-updater", fs::file_time_type::clock::now() - age);
    }

    // Counts downloads of the updater itself, not of its signature. Looking up a path that was
    // never requested inserts a zero, so even this read changes the map and needs the lock.
    int fetches() {
        const std::lock_guard guard(lock);
        return hits[kUpdaterPath];
    }

    // Sorted because directory iteration has no fixed order.
    std::vector<std::string> names_in_app() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(app)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The script prints one argument per line: the running program, the new program, then the name
// `orvane`. For an app folder /t/app that is /t/app/orvane, /t/app/orvane_new and orvane.
std::string expected_arguments(const RestartFixture& f) {
    return f.running.string() + "\n" + (f.app / "orvane_new").string() + "\norvane\n";
}

// An updater younger than seven days is used as it is; otherwise one is fetched. Three days is
// 259200 s and stays, while 604800 s is already too old: the limit itself counts as stale.
TEST(StartUpdater, RefreshesTheUpdaterWhenMissingStaleOrFutureDated) {
    // Signed by the publisher like the good one, so the signature check would let it through. Only
    // the age rule keeps it from running and leaving `old-ran`.
    constexpr char kOldUpdater[] = "#!/bin/sh\ntouch \"$(dirname \"$0\")/old-ran\"\n";
    const struct {
        const char* label;
        std::optional<std::chrono::seconds> age;  // none: no updater in the folder
        bool fetched;
    } cases[] = {
        {"missing", std::nullopt, true},
        {"three days old", std::chrono::seconds(3 * 86400), false},
        {"exactly seven days old", std::chrono::seconds(604800), true},
        {"dated in the future", -std::chrono::seconds(86400), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RestartFixture f;
        // When no fetch is expected the stub itself is placed, so the checks below hold for every
        // case and only the fetch count differs.
        if (c.age) f.place_updater(c.fetched ? kOldUpdater : kStubUpdater, *c.age);

        Status started = start_updater(f.options());
        ASSERT_TRUE(started.ok()) << started.error();
        ASSERT_TRUE(wait_for(f.app / "ran"));
        EXPECT_EQ(read_file(f.app / "ran"), expected_arguments(f));
        EXPECT_EQ(f.fetches(), c.fetched ? 1 : 0);
        EXPECT_EQ(read_file(f.app / "orvane-updater"), kStubUpdater);
        EXPECT_FALSE(fs::exists(f.app / "old-ran"));
    }
}

TEST(StartUpdater, TheUpdaterRunsInItsOwnSessionWithoutOurDescriptors) {
    RestartFixture f;
    // Opened without O_CLOEXEC, so a plain fork and exec would hand it to the updater. It stays
    // open until start_updater has returned, or the test would prove nothing.
    const int inheritable = ::open((f.scratch / "leak-marker").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(inheritable, 0);
    Status started = start_updater(f.options());
    ::close(inheritable);
    ASSERT_TRUE(started.ok()) << started.error();
    ASSERT_TRUE(wait_for(f.app / "ran"));
    // The listing shows what each descriptor links to, so an inherited one would appear under its
    // file name.
    EXPECT_EQ(read_file(f.app / "fds").find("leak-marker"), std::string::npos) << read_file(f.app / "fds");
    std::istringstream session(read_file(f.app / "session"));
    std::string pid, sid;
    session >> pid >> sid;
    // A process whose id equals its session id leads that session, so the updater is not in the
    // test's own one.
    EXPECT_EQ(pid, sid);
}

// Each case breaks one link in the chain of trust. Only the first reaches the download: a wrong
// signature on the new program or a lack of usable keys is reported with no fetch, although the
// folder holds no updater then.
TEST(StartUpdater, RefusesWhatDoesNotVerify) {
    const struct {
        const char* label;
        std::function<void(RestartFixture&, RestartOptions&)> prepare;
        std::string error_prefix;
        bool fetches;
    } cases[] = {
        {"a fetched updater signed by someone else",
         [](RestartFixture& f, RestartOptions&) { f.served_signature = f.stranger.sign(kStubUpdater); },
         "启动独立更新程序失败: 签名验证失败: ", true},
        {"a current updater without its signature",
         [](RestartFixture& f, RestartOptions&) {
             // One minute is well inside the seven days, so the updater counts as current and is
             // not fetched again. The missing signature is an error, not a reason to download.
             f.place_updater(kStubUpdater, std::chrono::seconds(60));
             fs::remove(f.app / "orvane-updater.sig");
         },
         "启动独立更新程序失败: 缺少签名文件: ", false},
        {"a current updater that was altered",
         [](RestartFixture& f, RestartOptions&) {
             f.place_updater(kStubUpdater, std::chrono::seconds(60));
             // The signature file still belongs to the shorter text. The time is then set to now
             // so that the refusal comes from the content and not from the age.
             put_file(f.app / "orvane-updater", std::string(kStubUpdater) + "echo more\n");
             fs::last_write_time(f.app / "orvane-updater", fs::file_time_type::clock::now());
         },
         "启动独立更新程序失败: 签名验证失败: ", false},
        {"a new program signed by someone else",
         [](RestartFixture& f, RestartOptions&) { put_file(f.app / "orvane_new.sig", f.stranger.sign("new program")); },
         "启动独立更新程序失败: 签名验证失败: ", false},
        {"no key configured", [](RestartFixture&, RestartOptions& o) { o.settings.trusted_keys.clear(); },
         "启动独立更新程序失败: 未配置用于验证更新程序签名的公钥", false},
        {"only a malformed key configured",
         [](RestartFixture&, RestartOptions& o) { o.settings.trusted_keys = {"not-a-key"}; },
         "启动独立更新程序失败: 未配置用于验证更新程序签名的公钥", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RestartFixture f;
        RestartOptions options = f.options();
        c.prepare(f, options);
        // Noted before the start, because cases that place an updater keep it and cannot be held
        // to the bare folder list below.
        const bool had_updater = fs::exists(f.app / "orvane-updater");
        Status started = start_updater(options);
        ASSERT_FALSE(started.ok());
        EXPECT_TRUE(started.error().starts_with(c.error_prefix)) << started.error();
        EXPECT_EQ(f.fetches(), c.fetches ? 1 : 0);
        EXPECT_FALSE(fs::exists(f.app / "ran"));
        if (!had_updater) {
            // A refused download leaves nothing behind, neither the updater nor its signature nor
            // a temporary file.
            EXPECT_EQ(f.names_in_app(), (std::vector<std::string>{"orvane", "orvane_new", "orvane_new.sig"}));
        }
    }
}

TEST(StartUpdater, FailsBeforeStartingAnything) {
    const struct {
        const char* label;
        std::function<void(RestartFixture&, RestartOptions&)> prepare;
        // A function, since one message contains a path in the case's own scratch folder, known
        // only once the fixture exists.
        std::function<std::string(const RestartFixture&)> error_prefix;
    } cases[] = {
        {"no new program", [](RestartFixture& f, RestartOptions&) { fs::remove(f.app / "orvane_new"); },
         [](const RestartFixture& f) { return "新可执行文件不存在: " + (f.app / "orvane_new").string(); }},
        {"the updater is not on the server",
         [](RestartFixture&, RestartOptions& o) { o.settings.server_base += "/elsewhere"; },
         [](const RestartFixture&) { return std::string("下载更新程序失败: HTTP 404 Not Found"); }},
        {"the server is unreachable",
         [](RestartFixture&, RestartOptions& o) { o.settings.server_base = "http://127.0.0.1:1"; },
         [](const RestartFixture&) { return std::string("下载更新程序失败: "); }},
        {"the server is not https",
         [](RestartFixture&, RestartOptions& o) { o.settings.server_base = "http://updates.invalid"; },
         [](const RestartFixture&) { return std::string("下载更新程序失败: 只允许 HTTPS 地址"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RestartFixture f;
        RestartOptions options = f.options();
        c.prepare(f, options);
        Status started = start_updater(options);
        ASSERT_FALSE(started.ok());
        EXPECT_TRUE(started.error().starts_with(c.error_prefix(f))) << started.error();
        EXPECT_FALSE(fs::exists(f.app / "orvane-updater"));
        EXPECT_FALSE(fs::exists(f.app / "ran"));
    }
}

// The byte 0xFF occurs nowhere in valid UTF-8. The folder has no updater, so a download would be
// due; zero fetches shows that the path is checked first.
TEST(StartUpdater, APathThatIsNotUnicodeFailsBeforeAnyFetch) {
    ScratchDir scratch;
    RestartFixture f(scratch / "bad-\xff-name");
    Status started = start_updater(f.options());
    ASSERT_FALSE(started.ok());
    EXPECT_TRUE(started.error().starts_with("启动独立更新程序失败: 路径不是有效的 UTF-8 文本: ")) << started.error();
    EXPECT_EQ(f.fetches(), 0);
}

// A save under way when the program restarts takes its partial file with it.
TEST(RestartApplicationDeathTest, EndsTheProcessWithZeroAfterAVerifiedStart) {
    RestartFixture f;  // the forked child reaches the server still running here
    const fs::path project = f.app / "p.ovproject";
    // Runs the block in a child process. Exit code 3 separates a failed first piece from the
    // expected 0, and a restart that returns instead of ending the process fails the check as
    // well.
    EXPECT_EXIT(
        {
            if (!write_file_piece(project, "A", true, false, std::nullopt, std::nullopt)) std::_Exit(3);
            (void)restart_through_updater(f.options());
        },
        testing::ExitedWithCode(0), "");
    // The updater outlives the child that started it and may still be working when that child has
    // exited.
    ASSERT_TRUE(wait_for(f.app / "ran"));
    EXPECT_EQ(read_file(f.app / "ran"), expected_arguments(f));
    for (const auto& entry : fs::directory_iterator(f.app))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".partial")) << entry.path();
}

// Success never returns to the caller, so reaching the checks at all is part of what is tested.
TEST(RestartApplication, AFailureAnswersAndTheProcessGoesOn) {
    RestartFixture f;
    fs::remove(f.app / "orvane_new");
    Status r = restart_through_updater(f.options());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("新可执行文件不存在: "));
}

}  // namespace
