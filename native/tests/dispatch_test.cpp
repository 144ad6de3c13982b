/*
 * Sends calls through the real handler and compares refusals, argument errors and replies with
 * their exact texts, then runs the decoder alone over each kind of argument. The rest loads the
 * worker pools with blocking, quick and stalled tasks, and watches thread counts, order and
 * wake-ups through counters and promises. Tasks mostly capture locals by reference, so a test
 * waits for its tasks before it returns. The pools made here are static pointers that are never
 * deleted, so their threads may outlive the test.
 */
#include <gtest/gtest.h>

#include <numeric>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chosen_scratch.h"
#include "ipc/decode.h"
#include "ipc/dispatch.h"
#include "ipc/worker_pool.h"

namespace {

using nlohmann::json;
using orvane::ipc::Answer;
using orvane::ipc::Bytes;
using orvane::ipc::Call;
using orvane::ipc::Payload;

// Runs one call through the real handler; no value when the name is refused.
std::optional<Answer> dispatch(const std::string& name, Payload payload) {
    // Shared with the callback, so the promise lives until the callback is gone. Without that,
    // get() could wake and this function return while another thread is still inside set_value.
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    Call call{name, std::move(payload), nullptr, [promise](Answer a) { promise->set_value(std::move(a)); }};
    // A refused call is never answered, and as the promise is still held here, waiting on the
    // future would block for good.
    if (!orvane::ipc::invoke_handler(std::move(call))) return std::nullopt;
    return answer.get();
}

TEST(Dispatch, NamesMatchWholeAndExactly) {
    // Near misses of real names: other case, a blank at either end, a letter short, dashes for
    // underscores. The name with a NUL is given its length, 17 letters plus the NUL and "x" making
    // 19, because a comparison that stopped at the NUL would accept it.
    const std::vector<std::string> refused = {
        "Check_file_exists",
        "check_file_exists ",
        " check_file_exists",
        "check_file_exist",
        "CHECK_FILE_EXISTS",
        "",
        "read",
        "abcdefghij",
        "abcdefghijklmnopqrstuvwxyz0",
        std::string("check_file_exists\0x", 19),
        "plugin:event|listen",
        "check-file-exists",
        // the benchmark's baseline is a bare host of its own, never a command of the product
        "bridge_echo",
    };
    for (const std::string& name : refused) {
        EXPECT_FALSE(dispatch(name, json::object())) << name;
    }
    // Only whether an answer comes matters here, not whether it reports success. The payload
    // carries both path keys so that one value serves all three commands.
    for (const char* name : {"check_file_exists", "read_directory", "create_temp_dir"}) {
        EXPECT_TRUE(dispatch(name, json{{"dirPath", "/nonexistent-orvane"}, {"filePath", "/nonexistent-orvane"}}))
            << name;
    }
}

struct DecodeCase {
    std::string name;
    Payload payload;
    std::string error;
};

TEST(Dispatch, ArgumentFailuresCarryTheExactTexts) {
    // Shared by four cases: an empty object, an array, a bare string equal to the key, and a key
    // in other case all count as the key being missing.
    const std::string missing_file_path =
        "invalid args `filePath` for command `read_project_file`: command read_project_file missing required key "
        "filePath";
    const std::string blob = "invalid args `blobData` for command `save_blob_to_file`: ";
    // The two save_blob_to_temp cases fix the order of decoding: with nothing given the error
    // names blobData, and only once that is valid does it name filename. A bytes payload has a
    // text of its own, apart from a missing key. The value 256 is the first past the range of a
    // u8.
    const std::vector<DecodeCase> cases = {
        {"read_project_file", json::object(), missing_file_path},
        {"read_project_file", json::array({"x"}), missing_file_path},
        {"read_project_file", json("filePath"), missing_file_path},
        {"read_project_file", json{{"FilePath", "x"}}, missing_file_path},
        {"check_file_exists", json{{"filePath", nullptr}},
         "invalid args `filePath` for command `check_file_exists`: invalid type: null, expected a string"},
        {"check_file_exists", json{{"filePath", 5}},
         "invalid args `filePath` for command `check_file_exists`: invalid type: integer `5`, expected a string"},
        {"check_file_exists", json{{"filePath", json::array()}},
         "invalid args `filePath` for command `check_file_exists`: invalid type: sequence, expected a string"},
        {"check_file_exists", json{{"filePath", json::object()}},
         "invalid args `filePath` for command `check_file_exists`: invalid type: map, expected a string"},
        {"check_file_exists", Bytes{1, 2, 3},
         "invalid args `filePath` for command `check_file_exists`: command check_file_exists expected a value for "
         "key filePath but the IPC call used a bytes payload"},
        {"write_text_file", json{{"filePath", "x"}, {"content", true}},
         "invalid args `content` for command `write_text_file`: invalid type: boolean `true`, expected a string"},
        {"save_blob_to_file", json{{"blobData", {0, 256, 2}}, {"filePath", "x"}},
         blob + "invalid value: integer `256`, expected u8"},
        {"save_blob_to_file", json{{"blobData", "AAE"}, {"filePath", "x"}},
         blob + "invalid value: a string that is not base64, expected a base64 string"},
        {"save_blob_to_file", json{{"blobData", nullptr}, {"filePath", "x"}},
         blob + "invalid type: null, expected a sequence of bytes or a base64 string"},
        {"save_blob_to_temp", json::object(),
         "invalid args `blobData` for command `save_blob_to_temp`: command save_blob_to_temp missing required key "
         "blobData"},
        {"save_blob_to_temp", json{{"blobData", "AQ=="}},
         "invalid args `filename` for command `save_blob_to_temp`: command save_blob_to_temp missing required key "
         "filename"},
    };
    for (const DecodeCase& c : cases) {
        const std::optional<Answer> answer = dispatch(c.name, c.payload);
        // Bad arguments are not a refused name: the call is taken and answered with ok set to
        // false, so an answer must be there to read.
        ASSERT_TRUE(answer) << c.name;
        EXPECT_FALSE(answer->ok) << c.name;
        EXPECT_EQ(answer->text, c.error) << c.name;
    }
}

TEST(Dispatch, CommandsWithoutArgumentsAcceptAnyPayload) {
    ScratchDir scratch;
    TempFolderOverride temp(scratch.path());
    // Raw bytes, an object with a key the command does not read, and a bare number must all
    // succeed alike.
    for (const Payload& payload : {Payload(Bytes{9, 9}), Payload(json{{"prefix", "mine_"}}), Payload(json(7))}) {
        const std::optional<Answer> answer = dispatch("create_temp_dir", payload);
        ASSERT_TRUE(answer);
        ASSERT_TRUE(answer->ok) << answer->text;
        const std::string path = json::parse(answer->text).get<std::string>();
        // rfind with position 0 can only match at the start, so this is a prefix test. It also
        // shows that the "mine_" sent in the payload has no influence on the name.
        EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("orvane_", 0), 0u) << path;
    }
}

TEST(Dispatch, RepliesAreJsonAndUnreadMembersAreIgnored) {
    // The save below goes through a command the page sends, so the folder needs the grant that
    // this class gives in its constructor.
    ChosenScratchDir scratch;
    const std::string file = (scratch / "p.ovproject").string();
    const std::optional<Answer> saved =
        dispatch("save_project_file", json{{"filePath", file}, {"content", "{\"a\":1}"}, {"metadata", {1, 2}}});
    ASSERT_TRUE(saved && saved->ok) << (saved ? saved->text : "");
    EXPECT_EQ(saved->text, "null");
    EXPECT_EQ(dispatch("check_file_exists", json{{"filePath", file}, {"appHandle", 1}})->text, "true");
    EXPECT_EQ(dispatch("check_file_exists", json{{"filePath", file + ".missing"}})->text, "false");
    // The file text comes back as a string inside an object, which is why its quotes are escaped.
    // The next line reads the same 7 bytes as base64: two full groups of three and one byte left
    // over, hence the "==" at the end.
    EXPECT_EQ(dispatch("read_project_file", json{{"filePath", file}})->text, R"({"content":"{\"a\":1}"})");
    EXPECT_EQ(dispatch("read_binary_file", json{{"filePath", file}})->text, R"("eyJhIjoxfQ==")");
}

struct KindCase {
    const char* what;
    json payload;
    std::string outcome;  // "=" + JSON of the value, or the error text
};

// Decodes the key of one argument kind from each payload and compares either the value or the
// error. It has to be a template, since the result type differs by kind.
template <class Kind>
void check_kind(const Kind& kind, const std::vector<KindCase>& cases) {
    for (const KindCase& c : cases) {
        // No command is run. The name is only there to appear in the error texts, and the empty
        // callback is never called.
        const Call call{"install_update", c.payload, nullptr, {}};
        const auto r = orvane::ipc::decode(call, kind);
        if (r.ok()) {
            const auto& v = r.value();
            json as_json;
            // The requires test picks out results that are optionals at compile time; an empty one
            // is written as null. Other values convert to JSON directly.
            if constexpr (requires { v.has_value(); }) as_json = v ? json(*v) : json(nullptr);
            else as_json = v;
            // The "=" keeps a decoded value from being mistaken for an error text, so a case that
            // expects one and gets the other fails.
            EXPECT_EQ("=" + as_json.dump(), c.outcome) << c.what;
        } else {
            EXPECT_EQ(r.error(), c.outcome) << c.what;
        }
    }
}

// Runs one table for each kind. In the Blob table the padding follows the length: "/w==" is the
// single byte 255, "AP8=" is 0 and 255, and "AH+A" is 0, 127 and 128 with no padding at all.
TEST(Decode, EveryArgumentKindFollowsItsRow) {
    const std::string prefix = "invalid args `k` for command `install_update`: ";
    const std::string missing = prefix + "command install_update missing required key k";
    // A required flag takes only a JSON boolean: neither the text "true" nor the number 1 is
    // converted.
    check_kind(orvane::ipc::Flag{"k"},
               {
                   {"true", json{{"k", true}}, "=true"},
                   {"missing", json{{"other", true}}, missing},
                   {"null", json{{"k", nullptr}}, prefix + "invalid type: null, expected a boolean"},
                   {"text", json{{"k", "true"}}, prefix + "invalid type: string \"true\", expected a boolean"},
                   {"number", json{{"k", 1}}, prefix + "invalid type: integer `1`, expected a boolean"},
               });
    // Absent, null and a payload that is no object all mean no value, but a value of the wrong
    // type is still an error and not treated as absent.
    check_kind(orvane::ipc::OptionalFlag{"k"},
               {
                   {"false", json{{"k", false}}, "=false"},
                   {"missing", json::object(), "=null"},
                   {"null", json{{"k", nullptr}}, "=null"},
                   {"array payload", json::array(), "=null"},
                   {"number", json{{"k", 0}}, prefix + "invalid type: integer `0`, expected a boolean"},
               });
    // The float is 2.0 on purpose: the error must keep the ".0" and not report it as an integer.
    check_kind(orvane::ipc::OptionalText{"k"},
               {
                   {"text", json{{"k", "a"}}, "=\"a\""},
                   {"null", json{{"k", nullptr}}, "=null"},
                   {"float", json{{"k", 2.0}}, prefix + "invalid type: floating point `2.0`, expected a string"},
               });
    // The list keeps its order, and an empty list is a value while a missing key is an error. A
    // wrong element is reported by its own type, not as a wrong list.
    check_kind(orvane::ipc::TextList{"k"},
               {
                   {"list", json{{"k", {"b", "a"}}}, R"(=["b","a"])"},
                   {"empty", json{{"k", json::array()}}, "=[]"},
                   {"missing", json::object(), missing},
                   {"element", json{{"k", {"a", 1}}}, prefix + "invalid type: integer `1`, expected a string"},
                   {"text", json{{"k", "a"}}, prefix + "invalid type: string \"a\", expected a sequence"},
               });
    // Only the list as a whole may be null; a null inside it is refused like any other element
    // that is not text.
    check_kind(orvane::ipc::OptionalTextList{"k"},
               {
                   {"null", json{{"k", nullptr}}, "=null"},
                   {"element null", json{{"k", {nullptr}}}, prefix + "invalid type: null, expected a string"},
               });
    // Every byte value and each padding length comes through, as a list of
    // byte values or as strict base64; anything else is refused.
    check_kind(orvane::ipc::Blob{"k"},
               {
                   {"empty", json{{"k", ""}}, "=[]"},
                   {"one byte", json{{"k", "/w=="}}, "=[255]"},
                   {"two bytes", json{{"k", "AP8="}}, "=[0,255]"},
                   {"three bytes", json{{"k", "AH+A"}}, "=[0,127,128]"},
                   {"no padding", json{{"k", "/w"}},
                    prefix + "invalid value: a string that is not base64, expected a base64 string"},
                   {"blank", json{{"k", "AP8= "}},
                    prefix + "invalid value: a string that is not base64, expected a base64 string"},
                   {"inner padding", json{{"k", "A=A="}},
                    prefix + "invalid value: a string that is not base64, expected a base64 string"},
                   {"url alphabet", json{{"k", "-_8="}},
                    prefix + "invalid value: a string that is not base64, expected a base64 string"},
                   {"list", json{{"k", {0, 127, 255}}}, "=[0,127,255]"},
                   {"empty list", json{{"k", json::array()}}, "=[]"},
                   {"past a byte", json{{"k", {0, 256}}}, prefix + "invalid value: integer `256`, expected u8"},
                   {"below a byte", json{{"k", {-1}}}, prefix + "invalid value: integer `-1`, expected u8"},
                   {"fraction", json{{"k", {1.5}}}, prefix + "invalid type: floating point `1.5`, expected u8"},
                   {"text element", json{{"k", {"a"}}}, prefix + "invalid type: string \"a\", expected u8"},
                   {"number", json{{"k", 7}},
                    prefix + "invalid type: integer `7`, expected a sequence of bytes or a base64 string"},
               });
}

TEST(Dispatch, ConcurrentCallsEachGetTheirOwnAnswer) {
    ScratchDir scratch;
    std::vector<std::future<std::optional<Answer>>> answers;
    for (int i = 0; i < 32; ++i) {
        const std::string path = (scratch / ("f" + std::to_string(i))).string();
        // Written before the call for it starts. Only even numbers get a file, so neighbouring
        // calls expect opposite answers and a mix-up between them shows.
        if (i % 2 == 0) write_file(path, "x");
        // launch::async forces a thread for each call; the default policy could put the call off
        // until get() and run them one by one. The path is captured by value because it ends with
        // the iteration.
        answers.push_back(std::async(std::launch::async, [path] {
            return dispatch("check_file_exists", json{{"filePath", path}});
        }));
    }
    for (int i = 0; i < 32; ++i) EXPECT_EQ(answers[i].get()->text, i % 2 == 0 ? "true" : "false") << i;
}

// Tasks that block until all of them have started can only finish when the
// pool grows past any fixed size.
TEST(WorkerPool, BlockedTasksNeverStarveTheOthers) {
    constexpr int kTasks = 40;
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    std::atomic<int> saw_everyone{0};
    std::promise<void> all_done;
    std::atomic<int> finished{0};
    for (int i = 0; i < kTasks; ++i) {
        orvane::ipc::WorkerPool::shared().submit([&] {
            std::unique_lock lock(m);
            ++started;
            cv.notify_all();
            // The time limit turns a pool that is too small into a failed count instead of a hang,
            // since tasks that give up free their threads for the rest. started only grows, so the
            // condition stays true once it is reached.
            if (cv.wait_for(lock, std::chrono::seconds(20), [&] { return started == kTasks; })) ++saw_everyone;
            // Unlocked before counting itself finished: the last task lets the test return, and
            // the mutex is a local of the test that must not be touched after that.
            lock.unlock();
            if (++finished == kTasks) all_done.set_value();
        });
    }
    all_done.get_future().wait();
    EXPECT_EQ(saw_everyone.load(), kTasks);
}

// A flood of blocking calls waits for the bounded threads instead of creating one thread each.
TEST(WorkerPool, AFloodOfBlockingCallsStaysWithinTheBound) {
    constexpr std::size_t kBound = 16;
    constexpr int kCalls = 20000;
    static auto* pool = new orvane::ipc::WorkerPool(kBound);
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int running = 0;
    std::atomic<int> finished{0};
    std::promise<void> all_done;
    for (int i = 0; i < kCalls; ++i) {
        pool->submit([&] {
            std::unique_lock lock(m);
            // Counts tasks that have begun and is never lowered, so while the gate is shut a 17th
            // running task would show as 17.
            ++running;
            cv.notify_all();
            cv.wait(lock, [&] { return open; });
            lock.unlock();
            if (++finished == kCalls) all_done.set_value();
        });
    }
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return running == int(kBound); });
    }
    EXPECT_EQ(pool->thread_count(), kBound);
    // the quick commands' lane still answers while every blocking thread waits
    std::promise<void> quick;
    // Goes to the shared pool, not to the one being flooded, whose 16 threads are all blocked at
    // this point.
    orvane::ipc::WorkerPool::shared().submit([&] { quick.set_value(); });
    EXPECT_EQ(quick.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    {
        // The count is checked again after the quick call, to catch a thread added late. open is
        // set under the same mutex the waiters use, so none can test it, miss the change and then
        // sleep through the notify.
        std::lock_guard lock(m);
        EXPECT_EQ(running, int(kBound));
        open = true;
    }
    cv.notify_all();
    all_done.get_future().wait();
    EXPECT_LE(pool->thread_count(), kBound);
}

// A burst of quick calls drains on the threads already there: the pool does not start a thread
// for each call that waits (a flood once doubled the threads on every burst).
TEST(WorkerPool, ABurstOfQuickCallsDoesNotGrowThePool) {
    constexpr std::size_t kBound = 32;
    constexpr int kCalls = 20000;
    static auto* pool = new orvane::ipc::WorkerPool(kBound, orvane::ipc::WorkerPool::Growth::when_stalled);
    // Repeated on the same pool, because threads added by one burst would still be counted in the
    // next and slow growth would add up.
    for (int burst = 0; burst < 3; ++burst) {
        std::atomic<int> finished{0};
        std::promise<void> all_done;
        std::vector<std::function<void()>> calls;
        for (int i = 0; i < kCalls; ++i)
            calls.push_back([&] {
                if (++finished == kCalls) all_done.set_value();
            });
        // Handed over in one go, so the queue is 20000 deep at once. A long queue that keeps
        // moving must not count as a stall: the pool has to stay below 16 of its 32 threads.
        pool->submit_all(std::move(calls));
        all_done.get_future().wait();
        EXPECT_LT(pool->thread_count(), kBound / 2) << "burst " << burst;
    }
}

// A quick-lane body that turns out slow does not hold up the calls queued behind it: once the
// queue stops moving the pool adds a thread.
TEST(WorkerPool, AStalledQueueGrowsThePool) {
    static auto* pool = new orvane::ipc::WorkerPool(8, orvane::ipc::WorkerPool::Growth::when_stalled);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // Four copies of one task, each with its own shared_future. Holding it by value lets them
    // finish waking after the test has returned and its locals are gone.
    std::vector<std::function<void()>> slow(4, [opened] { opened.wait(); });
    pool->submit_all(std::move(slow));
    std::promise<void> quick;
    // Queued behind four tasks that do not end until the gate opens, so it can only run if the
    // pool has a thread beyond those blocked. The bound of 8 leaves room for it.
    pool->submit([&] { quick.set_value(); });
    // An EXPECT and not an ASSERT, so that the gate is still opened after a failure and the
    // blocked threads are released.
    EXPECT_EQ(quick.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    gate.set_value();
}

// Calls one after another from two threads at once, each waiting for its answer: workers fall
// asleep between the calls and are woken one at a time, and no call is left waiting for a wake.
TEST(WorkerPool, CallsThatEachWaitForTheirAnswerAreNeverLeftAsleep) {
    static auto* pool = new orvane::ipc::WorkerPool(8, orvane::ipc::WorkerPool::Growth::when_stalled);
    constexpr int kCalls = 2000;
    // Returns the index of the first call left without an answer, or kCalls when all were
    // answered, so a failure tells how far the caller got. The pool needs no capture because it is
    // static.
    auto caller = [] {
        for (int i = 0; i < kCalls; ++i) {
            std::promise<void> answered;
            pool->submit([&] { answered.set_value(); });
            if (answered.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) return i;
        }
        return kCalls;
    };
    std::future<int> first = std::async(std::launch::async, caller);
    std::future<int> second = std::async(std::launch::async, caller);
    EXPECT_EQ(first.get(), kCalls);
    EXPECT_EQ(second.get(), kCalls);
}

TEST(WorkerPool, CallsBeyondTheBoundRunInTheOrderTheyCame) {
    // With a single thread, tasks run strictly one after another. The vector therefore needs no
    // lock, and its content is the order in which the queue was served.
    static auto* pool = new orvane::ipc::WorkerPool(1);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::vector<int> order;
    std::promise<void> done;
    // Holds the only thread until all 100 tasks are queued, so the order is that of a waiting
    // queue and not of tasks run as they arrive.
    pool->submit([opened] { opened.wait(); });
    for (int i = 0; i < 100; ++i)
        pool->submit([&, i] {
            order.push_back(i);
            if (i == 99) done.set_value();
        });
    gate.set_value();
    done.get_future().wait();
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

}  // namespace
