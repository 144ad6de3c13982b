/*
 * Drives fetch_update_archive against a local HTTP server and checks the returned error, the file
 * left on disk and the progress events. The tests built on Harness mostly register a route, start
 * the server and then call download(), which stores events together with the clock reading behind
 * them. Progress time comes from a stepping clock, so intervals and speeds can be checked by
 * calculation instead of by waiting. Tests that need another address, target or set of options
 * call the function directly. Objects that a server handler captures by reference have to outlive
 * the server, which decides the order of several declarations below.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "commands/auto_update.h"
#include "update_test_support.h"

namespace {

using namespace orvane::commands;
using orvane::Result;
using namespace update_test;
using namespace std::chrono_literals;

constexpr char kBodyHash[] = "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592";  // of kBody
constexpr char kBody[] = "The quick brown fox jumps over the lazy dog";

// A clock the test moves: every reading advances it by a fixed step.
struct SteppingClock {
    // Zero in a fresh harness: readings then never differ, so no interval elapses. A test that
    // needs time to pass sets this before it starts the download.
    std::chrono::milliseconds step;
    std::chrono::steady_clock::time_point current{};
    // The progress callback stores this as the time of the event. That holds only while the
    // downloader takes no further reading between deciding to report and calling back.
    std::chrono::steady_clock::time_point last_reading{};

    // Returns the time before the step is added, so the first reading is the epoch of the clock.
    // With a step of 70 ms the readings are 0, 70, 140 and 210 ms.
    std::chrono::steady_clock::time_point read() {
        last_reading = current;
        current += step;
        return last_reading;
    }
};

struct Recorded {
    DownloadProgress progress;
    std::chrono::steady_clock::time_point at;
};

// The clock function in options keeps the address of this object, so a harness has to stay where
// it was built; the mutex member already rules out copying and moving it.
struct Harness {
    ScratchDir scratch;
    LoopbackServer server;
    SteppingClock clock{0ms};
    std::vector<Recorded> events;
    // Guards events while a download appends to them. The tests read events without it, but only
    // after download() has returned.
    std::mutex lock;
    DownloadOptions options;

    Harness() {
        options.http.timeout = 10s;
        options.now = [this] { return clock.read(); };
    }

    // An empty target stands for the harness's own target(). The progress callback refers to this
    // harness and appends to events, so a second download on the same harness adds to the events
    // of the first.
    Result<bool> download(const std::string& path, const std::optional<std::string>& hash,
                          const fs::path& target = {}) {
        return fetch_update_archive(
            server.url(path), target.empty() ? this->target() : target, hash,
            [this](const DownloadProgress& p) {
                const std::lock_guard guard(lock);
                events.push_back({p, clock.last_reading});
            },
            options);
    }

    // Two folders deep, and neither is made by the harness, so a successful download has to create
    // them. Tests that expect a refusal check that the parent folder is still absent.
    fs::path target() const { return scratch / "deep" / "er" / "app_new.zip"; }
};

// Comparing the JSON text covers all reported fields at once, including how the floats are
// printed.
std::string dump(const DownloadProgress& p) { return to_json(p).dump(); }

// The numbers have to print as floats: 5/15 times 100 gives 33.333336, the shortest text that
// reads back as the same float, while the same value widened to double would print a longer tail.
// A missing error stays in the object as null, and Chinese text is written unescaped.
TEST(DownloadProgressJson, KeysInOrderAndFloatsInShortestForm) {
    const struct {
        DownloadProgress progress;
        const char* json;
    } cases[] = {
        {{0, 0, 0.0f, 0.0f, "downloading", std::nullopt},
         R"({"downloaded":0,"total":0,"percentage":0.0,"speed":0.0,"status":"downloading","error":null})"},
        {{7, 7, 100.0f, 0.0f, "completed", std::nullopt},
         R"({"downloaded":7,"total":7,"percentage":100.0,"speed":0.0,"status":"completed","error":null})"},
        {{5, 15, 5.0f / 15.0f * 100.0f, 1.0f / 3.0f, "downloading", std::nullopt},
         R"({"downloaded":5,"total":15,"percentage":33.333336,"speed":0.33333334,"status":"downloading","error":null})"},
        {{7, 7, 100.0f, 0.0f, "error", "文件哈希验证失败"},
         R"({"downloaded":7,"total":7,"percentage":100.0,"speed":0.0,"status":"error","error":"文件哈希验证失败"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump(c.progress), c.json);
}

// The clock stands still here, so no intermediate report falls due, however the body is split.
// Without a declared length the total stays 0 in both events, yet the final percentage is 100
// rather than a division by zero.
TEST(DownloadUpdateFile, FastBodiesSendExactlyTheFirstAndTheFinalEvent) {
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "declared length" : "chunked");
        Harness h;
        h.server.routes().Get("/pkg.zip", [&](const httplib::Request&, httplib::Response& res) {
            if (declared) {
                res.set_content(kBody, "application/zip");
            } else {
                res.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
                    sink.write(kBody, 20);
                    // sizeof counts the terminating zero, hence the minus 1: the 43 bytes go out
                    // as 20 and 23.
                    sink.write(kBody + 20, sizeof kBody - 1 - 20);
                    sink.done();
                    return true;
                });
            }
        });
        h.server.start();

        Result<bool> r = h.download("/pkg.zip", kBodyHash);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_TRUE(*r);
        EXPECT_EQ(read_file(h.target()), kBody);
        const uint64_t size = sizeof kBody - 1;
        const uint64_t total = declared ? size : 0;
        ASSERT_EQ(h.events.size(), 2u);
        EXPECT_EQ(dump(h.events[0].progress), dump({0, total, 0.0f, 0.0f, "downloading", std::nullopt}));
        EXPECT_EQ(dump(h.events[1].progress), dump({size, total, 100.0f, 0.0f, "completed", std::nullopt}));
    }
}

TEST(DownloadUpdateFile, SlowBodyReportsAtMostOncePer200ms) {
    Harness h;
    // If each chunk costs one reading, every third chunk is due for a report: 210 ms is the first
    // multiple of 70 that reaches 200.
    h.clock.step = 70ms;
    const std::string piece(1000, 'x');
    constexpr int kPieces = 20;
    h.server.routes().Get("/slow.zip", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(piece.size() * kPieces, "application/zip",
                                 [&](size_t offset, size_t, httplib::DataSink& sink) {
                                     // Real time, unrelated to the stepping clock: the pause keeps
                                     // the writes apart so that the client receives several chunks
                                     // instead of one large one.
                                     std::this_thread::sleep_for(5ms);
                                     sink.write(piece.data(), piece.size());
                                     // Returning false would abort the body. The last call comes
                                     // with offset 19000, and 19000 + 1000 <= 20000 still holds,
                                     // so the last piece counts as sent too.
                                     return offset + piece.size() <= piece.size() * kPieces;
                                 });
    });
    h.server.start();
    std::string body;
    for (int i = 0; i < kPieces; ++i) body += piece;
    Result<bool> r = h.download("/slow.zip", sha256_hex(body));
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_GE(h.events.size(), 3u) << "the pieces arrived as separate chunks, so the stepping clock passes 200 ms";
    EXPECT_EQ(h.events.front().progress.downloaded, 0u);
    EXPECT_EQ(h.events.back().progress.status, "completed");
    const std::chrono::steady_clock::time_point start{};  // the clock's first reading starts the body
    auto last = start;
    // Skips the first event, which belongs to the start, and the last one, because completion is
    // reported without waiting for the interval. The first event checked is measured from the
    // start of the body, later ones from their predecessor.
    for (size_t i = 1; i + 1 < h.events.size(); ++i) {
        const DownloadProgress& p = h.events[i].progress;
        EXPECT_EQ(p.status, "downloading");
        EXPECT_GE(h.events[i].at - last, 200ms);
        last = h.events[i].at;
        // Speed is the average since the start, not the rate since the previous event: 3000 bytes
        // after 210 ms are about 14286 bytes per second.
        const float seconds = std::chrono::duration<float>(h.events[i].at - start).count();
        EXPECT_FLOAT_EQ(p.speed, float(p.downloaded) / seconds);
        // An exact comparison, so the downloader has to calculate in float and in this order,
        // dividing before it multiplies by 100: 3000 of 20000 bytes give 15.
        EXPECT_EQ(p.percentage, float(p.downloaded) / float(p.total) * 100.0f);
        EXPECT_EQ(p.total, body.size());
    }
}

// The upper-case digest is accepted, but the one with a trailing newline is not: the expected
// value is not trimmed before it is compared.
TEST(DownloadUpdateFile, DigestComparisonIgnoresCaseOnly) {
    const struct {
        std::string expected;
        bool matches;
    } cases[] = {
        {kBodyHash, true},
        {"D7A8FBB307D7809469CA9ABCB0082E4F8D5651E46D3CDB762D02D0BF37C9E592", true},
        {std::string(kBodyHash) + "\n", false},
        {std::string(64, '0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Harness h;
        h.server.routes().Get("/pkg.zip", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kBody, "application/zip");
        });
        h.server.start();
        Result<bool> r = h.download("/pkg.zip", c.expected);
        if (c.matches) {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_TRUE(fs::exists(h.target()));
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "文件哈希验证失败，可能文件已损坏");
        EXPECT_FALSE(fs::exists(h.target()));
        // The digest is checked after the whole body has been reported, so a listener sees
        // "completed" first and the error after it. The error event keeps the full byte counts and
        // carries a shorter text than the returned error, and the rejected file is removed.
        ASSERT_EQ(h.events.size(), 3u);
        EXPECT_EQ(h.events[1].progress.status, "completed");
        EXPECT_EQ(dump(h.events[2].progress),
                  dump({sizeof kBody - 1, sizeof kBody - 1, 100.0f, 0.0f, "error", "文件哈希验证失败"}));
    }
}

// A missing hash and an empty one are refused alike. The ftp row shows that a loopback host alone
// does not make an address acceptable, and for the text that is no address at all only the common
// prefix is fixed.
TEST(DownloadUpdateFile, RefusesBeforeAnyRequest) {
    const struct {
        std::string url;  // empty: the loopback server's own archive
        std::optional<std::string> hash;
        std::string error_prefix;
    } cases[] = {
        {"", std::nullopt, "缺少更新文件的期望哈希"},
        {"", std::string(), "缺少更新文件的期望哈希"},
        {"http://updates.invalid/pkg.zip", kBodyHash, "下载请求失败: 只允许 HTTPS 地址"},
        {"ftp://127.0.0.1/pkg.zip", kBodyHash, "下载请求失败: 只允许 HTTPS 地址"},
        {"not an address", kBodyHash, "下载请求失败: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Harness h;
        h.server.routes().Get("/pkg.zip", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kBody, "application/zip");
        });
        h.server.start();
        // Rows with an address of their own bypass download(), which would build the address from
        // the harness server. Their callback records nothing.
        Result<bool> r = c.url.empty() ? h.download("/pkg.zip", c.hash)
                                       : fetch_update_archive(
                                             c.url, h.target(), c.hash, [](auto&) {}, h.options);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().starts_with(c.error_prefix)) << r.error();
        EXPECT_EQ(h.server.requests(), 0);
        EXPECT_TRUE(h.events.empty());
        // The refusal also has to come before the target's folders are created.
        EXPECT_FALSE(fs::exists(h.target().parent_path()));
    }
}

// The status is judged before the body is: no event is sent, no folder is made, and the text
// "gone" never reaches the disk. A code without a standard reason, such as 599, gets a
// placeholder.
TEST(DownloadUpdateFile, StatusOutside2xxNamesCodeAndStandardReason) {
    const struct {
        int status;
        const char* error;
    } cases[] = {
        {404, "下载失败: HTTP 404 Not Found"},
        {503, "下载失败: HTTP 503 Service Unavailable"},
        {599, "下载失败: HTTP 599 <unknown status code>"},
    };
    for (const auto& c : cases) {
        Harness h;
        h.server.routes().Get("/pkg.zip", [&](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.reason = "Made Up";  // the text comes from the standard table, not the server
            res.set_content("gone", "text/plain");
        });
        h.server.start();
        Result<bool> r = h.download("/pkg.zip", kBodyHash);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
        EXPECT_TRUE(h.events.empty());
        EXPECT_FALSE(fs::exists(h.target().parent_path()));
    }
}

// Once body bytes have been accepted, a failure is reported as a chunk error instead of a request
// error, and the ten bytes received stay on disk, unlike after a digest mismatch.
TEST(DownloadUpdateFile, BrokenBodiesFailAsChunksAndKeepThePartialFile) {
    // Declared before the harness: the server's threads read it until the harness stops them.
    std::atomic<bool> finished{false};
    Harness h;
    h.options.http.timeout = 1s;
    h.server.routes().Get("/stalls.zip", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100, "application/zip", [&](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("0123456789", 10);
            // Holds the body back for up to 500 times 10 ms, about 5 s, well beyond the client's
            // limit of 1 s. The bound matters when an assertion leaves the test early and finished
            // is never set.
            for (int i = 0; i < 500 && !finished; ++i) std::this_thread::sleep_for(10ms);
            return false;
        });
    });
    h.server.routes().Get("/short.zip", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100, "application/zip", [&](size_t offset, size_t, httplib::DataSink& sink) {
            // The second call has offset 10 and returns false, which ends the response 90 bytes
            // short of the declared 100.
            return offset == 0 && sink.write("0123456789", 10);
        });
    });
    h.server.start();

    // Both rounds write to the same target, so the second also shows that a download starts the
    // file afresh: appending would leave twenty bytes.
    for (const char* path : {"/stalls.zip", "/short.zip"}) {
        SCOPED_TRACE(path);
        Result<bool> r = h.download(path, kBodyHash);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().starts_with("下载数据块失败: ")) << r.error();
        EXPECT_EQ(read_file(h.target()), "0123456789");
        ASSERT_FALSE(h.events.empty());
        EXPECT_NE(h.events.back().progress.status, "completed");
    }
    finished = true;
}

// A server that stops sending holds the download only for the idle time, however long the
// whole request may take: the call ends while the server still holds the body back.
TEST(DownloadUpdateFile, AStalledBodyEndsAfterTheIdleTime) {
    // The handler uses these three by reference on a server thread, so they are declared before
    // the harness and outlive its server.
    std::mutex gate;
    std::condition_variable opened;
    bool finished = false;
    Harness h;
    // Destroyed before the harness, whose server waits for the held-back body.
    struct Release {
        std::mutex& gate;
        std::condition_variable& opened;
        bool& finished;
        // Runs on an early return from a failed assertion as well; otherwise the handler would
        // wait forever and the harness could not be destroyed. Setting the flag under the lock
        // keeps the waiting thread from testing it just before the change and then missing the
        // notification.
        ~Release() {
            {
                const std::lock_guard lock(gate);
                finished = true;
            }
            opened.notify_all();
        }
    } release{gate, opened, finished};
    // An hour for the whole request leaves the idle limit as the only one that can end this call.
    // It has to run on real time, since the harness clock stands still.
    h.options.http.timeout = 1h;
    h.options.http.idle = 1s;
    h.server.routes().Get("/stalls.zip", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100, "application/zip", [&](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("0123456789", 10);
            std::unique_lock lock(gate);
            opened.wait(lock, [&] { return finished; });
            return false;
        });
    });
    h.server.start();
    Result<bool> r = h.download("/stalls.zip", kBodyHash);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("下载数据块失败: ")) << r.error();
}

// The body lands only in a regular file: a FIFO (or a device) would take it and then be read
// back for the hash without end. It is refused and left as it was.
TEST(DownloadUpdateFile, ATargetThatIsNoRegularFileIsRefused) {
    Harness h;
    h.server.routes().Get(
        "/pkg.zip", [](const httplib::Request&, httplib::Response& res) { res.set_content(kBody, "application/zip"); });
    h.server.start();
    const fs::path fifo = h.scratch / "pkg.zip";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets this open return although no writer exists yet; a plain open for reading
    // would block the test here.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // so a writer can open it
    ASSERT_GE(reader, 0);
    Result<bool> r = h.download("/pkg.zip", kBodyHash, fifo);
    ::close(reader);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "创建目标文件失败: 不是普通文件: " + fifo.string());
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A connection that cannot be made is reported with the request prefix, not with the chunk prefix
// used once a body has begun.
TEST(DownloadUpdateFile, UnreachableServerFailsTheRequest) {
    Harness h;  // never started: nothing listens on its port
    Result<bool> r = fetch_update_archive(
        "http://127.0.0.1:1/pkg.zip", h.target(), kBodyHash, [](auto&) {}, h.options);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("下载请求失败: ")) << r.error();
}

TEST(DownloadUpdateFile, VerifiesTheServerCertificate) {
    ScratchDir scratch;
    TestCertificate certificate(scratch.path());
    // The certificate files lie in the scratch folder, and both objects are declared before the
    // server so that they outlast it.
    LoopbackServer server(
        std::make_unique<httplib::SSLServer>(certificate.cert_file.c_str(), certificate.key_file.c_str()), "https");
    server.routes().Get(
        "/pkg.zip", [](const httplib::Request&, httplib::Response& res) { res.set_content(kBody, "application/zip"); });
    server.start();

    DownloadOptions trusting;
    trusting.http = {10s, certificate.cert_file.string()};
    Result<bool> ok = fetch_update_archive(
        server.url("/pkg.zip"), scratch / "a.zip", kBodyHash, [](auto&) {}, trusting);
    ASSERT_TRUE(ok.ok()) << ok.error();

    // Same server and same archive, but without the test certificate as a trust anchor. The
    // handshake fails, so the request is refused before the target file is created.
    DownloadOptions system_roots;
    system_roots.http.timeout = 10s;
    Result<bool> refused = fetch_update_archive(
        server.url("/pkg.zip"), scratch / "b.zip", kBodyHash, [](auto&) {}, system_roots);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("下载请求失败: ")) << refused.error();
    EXPECT_FALSE(fs::exists(scratch / "b.zip"));
}

}  // namespace
