/*
 * Tests which program requests the shell scope admits and how the admitted ones are started. The
 * scope tests turn a script path into an access table, take the scopes of the shell execute call
 * from it and match requests against them, comparing the built argument list or the exact refusal.
 * The run tests start real processes, with fake terminals on a private PATH. Environment variables
 * belong to the whole process, so each override is an object that puts the old value back when its
 * scope ends, and it must be in place before the call that depends on it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/access_table.h"
#include "config/app_config.h"
#include "config/shell_scope_entries.h"
#include "host/shell_plugin.h"
#include "host/shell_scope.h"
#include "paths/temp_root.h"
#include "scratch.h"

using namespace orvane;
using nlohmann::json;

namespace {

// The shared scopes are built for this path, so the debug-console cases pass or fail by how their
// text compares with it. The tests create no such file.
constexpr const char* kScript = "/tmp/orvane-1000/debug_start.sh";

// Built on the first call and then shared by the tests that use `kScript`. The table comes first
// because the scopes are taken from it.
const acl::CallScopes& shell_scopes() {
    static const acl::AccessControl access = acl::build_access_control(kScript);
    static const acl::CallScopes scopes =
        access.scopes_of_call("shell", access.check("plugin:shell|execute", {"main", "main", {true, ""}}).kept);
    return scopes;
}

// A `std::string`, because two string literals cannot be joined with `+`.
const std::string kStart = "start cmd /K ";

}  // namespace

// Arguments fixed by an entry win over those of the request. For instance, `cmd-k` gives just `/K`
// for null, for an empty string and for a list of three, and `powershell` gives `-Command` without
// the text that was sent.
TEST(ShellScope, AdmittedRequestsBuildTheirArgumentList) {
    struct Case {
        const char* program;
        // Braces make a JSON array, even around one string, while a bare value stays a string or
        // null. So `{kScript}` is a list of one argument and `kScript` alone is a string, which
        // `debug-console` refuses.
        json args;
        const char* cmd;
        std::vector<std::string> built;
    };
    const Case cases[] = {
        {"cmd-c",
         {"/C", kStart + R"(C:\Users\me\AppData\Local\Temp\debug_start.bat)"},
         "cmd",
         {"/C", kStart + R"(C:\Users\me\AppData\Local\Temp\debug_start.bat)"}},
        {"cmd-c",
         {"/C", kStart + R"("D:\tmp dir\debug_start.bat")"},
         "cmd",
         {"/C", kStart + R"("D:\tmp dir\debug_start.bat")"}},
        {"cmd-c", {"/C", kStart + R"(c:\debug_start.bat)"}, "cmd", {"/C", kStart + R"(c:\debug_start.bat)"}},
        // The fixed "/C" replaces the page's first argument; a third one is dropped.
        {"cmd-c",
         {"/X", kStart + R"(C:\t\debug_start.bat)", "extra"},
         "cmd",
         {"/C", kStart + R"(C:\t\debug_start.bat)"}},
        {"cmd-k", {"/C", "whatever", "more"}, "cmd", {"/K"}},
        {"cmd-k", nullptr, "cmd", {"/K"}},
        {"cmd-k", "", "cmd", {"/K"}},
        {"start", json::array(), "start", {}},
        {"powershell", {"Remove-Item x"}, "powershell", {"-Command"}},
        {"debug-console", {kScript}, "sh", {kScript}},
        {"debug-console", {kScript, "ignored"}, "sh", {kScript}},
    };
    for (const Case& c : cases) {
        const auto r = host::match_shell_request(shell_scopes(), c.program, c.args, false);
        ASSERT_TRUE(r.ok()) << c.program << " " << c.args.dump() << ": " << r.error();
        EXPECT_EQ(r->cmd, c.cmd);
        EXPECT_EQ(r->args, c.built) << c.args.dump();
        // Of the entries tried here, only `debug-console` asks for a terminal.
        EXPECT_EQ(r->terminal, std::string(c.program) == "debug-console");
    }
}

TEST(ShellScope, RefusedRequestsNameTheProgram) {
    struct Case {
        const char* program;
        json args;
    };
    // The near misses each change one thing about an admitted request: a missing or non-string
    // argument, a character the path may not hold, an unclosed quote, text before or after the
    // path, or the case of the entry's name. A trailing newline has its own case because some
    // regex engines let `$` match just before one.
    const Case cases[] = {
        {"cmd-c", {"/C"}},
        {"cmd-c", json::array()},
        {"cmd-c", nullptr},
        {"cmd-c", {"/C", kStart + R"(C:\a&b\debug_start.bat)"}},
        {"cmd-c", {"/C", kStart + R"(C:\a"b\debug_start.bat)"}},
        {"cmd-c", {"/C", kStart + "C:\\a\nb\\debug_start.bat"}},
        {"cmd-c", {"/C", kStart + R"(C:\a|b\debug_start.bat)"}},
        {"cmd-c", {"/C", kStart + R"(C:\a%PATH%\debug_start.bat)"}},
        {"cmd-c", {"/C", kStart + R"(C:\a\debug_start.bat.exe)"}},
        {"cmd-c", {"/C", kStart + R"(C:\a\evil_debug_start.bat)"}},
        {"cmd-c", {"/C", kStart + R"(\\server\debug_start.bat)"}},
        {"cmd-c", {"/C", kStart + R"("C:\a\debug_start.bat)"}},
        {"cmd-c", {"/C", "start cmd /C " + std::string(R"(C:\a\debug_start.bat)")}},
        {"cmd-c", {"/C", 7}},
        {"cmd-k", "not empty"},
        {"cmd", {"/C", kStart + R"(C:\a\debug_start.bat)"}},
        {"CMD-C", {"/C", kStart + R"(C:\a\debug_start.bat)"}},
        {"osascript", json::array()},
        {"gnome-terminal", json::array()},
        {"xterm", json::array()},
        {"debug-console", json::array()},
        {"debug-console", {"/tmp/orvane-1000/other.sh"}},
        {"debug-console", {"/tmp/elsewhere/debug_start.sh"}},
        {"debug-console", {std::string(kScript) + ";rm -rf ~"}},
        {"debug-console", {std::string(kScript) + "\n"}},
        {"debug-console", {"'" + std::string(kScript) + "'"}},
        {"debug-console", {"/tmp/orvane-1000/../orvane-1000/debug_start.sh"}},
        {"debug-console", {"/tmp/orvane-1000/debug_startxsh"}},
        {"debug-console", kScript},
    };
    for (const Case& c : cases) {
        const auto r = host::match_shell_request(shell_scopes(), c.program, c.args, false);
        ASSERT_FALSE(r.ok()) << c.program << " " << c.args.dump();
        // An unknown entry and a bad argument give the same message, so it does not tell which
        // check failed.
        EXPECT_EQ(r.error(), std::string("program not allowed on the configured shell scope: ") + c.program);
    }
}

// One name is a known entry and the other is not, yet both get the same message. It differs from
// the scope's refusal, which shows that the flag was what decided.
TEST(ShellScope, SidecarFlagIsRefusedBeforeTheLookup) {
    for (const char* program : {"cmd-c", "no-such-entry"}) {
        const auto r = host::match_shell_request(shell_scopes(), program, json::array(), true);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(),
                  std::string("program is not configured among the external programs of the bundle configuration: ") +
                      program);
    }
}

// Makes the same request as `shell_scopes`, but on a table the caller supplies, for tests that
// need another script path.
static acl::CallScopes shell_scopes_for(const acl::AccessControl& access) {
    return access.scopes_of_call("shell", access.check("plugin:shell|execute", {"main", "main", {true, ""}}).kept);
}

TEST(ShellScope, DebugScriptValidatorAdmitsItsOwnPathWhateverItHoldsAndNothingElse) {
    struct Case {
        std::string script;
        std::vector<std::string> refused;  // near misses the pattern's characters would otherwise admit
    };
    const std::vector<Case> cases = {
        {"/tmp/orvane-1000/debug_start.sh", {"/tmp/orvane-1000/debug_startxsh"}},
        {"/var/tmp/x y/orvane-1000/debug_start.sh", {"/var/tmp/xy/orvane-1000/debug_start.sh"}},
        {"/tmp/$(id)/debug_start.sh", {"/tmp/id/debug_start.sh", "/tmp/$id/debug_start.sh"}},
        {"/tmp/a'b/debug_start.sh", {"/tmp/a'b/debug_start.sh;id"}},
        {"/tmp/.*/debug_start.sh", {"/tmp/anything/debug_start.sh"}},
        {"/tmp/[ab]+{2}|x^\\?/debug_start.sh", {"/tmp/aa/debug_start.sh", "x"}},
        {"/tmp/临时 目录/debug_start.sh", {"/tmp/临时目录/debug_start.sh"}},
    };
    for (const Case& c : cases) {
        const acl::AccessControl access = acl::build_access_control(c.script);
        const acl::CallScopes scopes = shell_scopes_for(access);
        const auto admitted = host::match_shell_request(scopes, "debug-console", {c.script}, false);
        ASSERT_TRUE(admitted.ok()) << c.script << " " << admitted.error();
        // The path stays a single argument exactly as given, with no quoting added for blanks or
        // quotes.
        EXPECT_EQ(admitted->args, std::vector<std::string>{c.script});
        for (const std::string& other : c.refused)
            EXPECT_FALSE(host::match_shell_request(scopes, "debug-console", {other}, false).ok()) << other;
    }
}

TEST(ShellScope, TheProgramsOwnDebugScriptIsAdmittedUnderATemporaryFolderWithABlank) {
    ScratchDir scratch;
    const std::filesystem::path temp = scratch / "my temp (1)";
    std::filesystem::create_directory(temp);
    // Must precede the two calls below, so that the root and the generated table are worked out
    // under the same TMPDIR. Declared after `scratch`, it is also destroyed first, restoring
    // TMPDIR before the folder is removed.
    TempFolderOverride override_temp(temp);
    const auto root = paths::private_temp_root();
    ASSERT_TRUE(root.ok()) << root.error();
    const std::string script = (*root / acl::kLinuxDebugScript).string();
    const GeneratedContext context = create_generated_context();
    const auto admitted =
        host::match_shell_request(shell_scopes_for(context.access), acl::kLinuxDebugEntryName, {script}, false);
    ASSERT_TRUE(admitted.ok()) << script << " " << admitted.error();
    EXPECT_EQ(admitted->args, std::vector<std::string>{script});
}

// A non-zero exit is still a successful result that carries its code. Only a program that cannot
// be started gives an error.
TEST(ShellRun, ProgramsRunToTheirEndWithTheirOutput) {
    const auto r = host::run_to_end({"sh", {"-c", "echo out; echo err >&2; exit 3"}, false});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), (json{{"code", 3}, {"signal", nullptr}, {"stdout", "out\n"}, {"stderr", "err\n"}}));
    EXPECT_FALSE(host::run_to_end({"no-such-program-here", {}, false}).ok());
}

// Sets an environment variable for one scope, or unsets it for `std::nullopt`.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied at once, since the pointer from `getenv` may not stay valid after `setenv`. An
        // empty `saved_` means the variable was unset, which is not the same as set to an empty
        // string.
        if (const char* v = std::getenv(name)) saved_ = v;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> saved_;
};

// Gives an empty string for a file that cannot be opened, so a log can be polled before it exists.
std::string text_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ShellRun, TheConsoleRunsInTheFirstTerminalThatStartsElseDetachedIntoItsLog) {
    // A terminal that runs the command after its flag and says which it was; one that cannot be executed.
    const std::string working = "#!/bin/sh\necho \"via ${0##*/}\"\nshift\nexec \"$@\"\n";
    // The file exists and is executable, but its interpreter does not, so executing it fails.
    const std::string broken = "#!/no/such/interpreter\n";
    struct Case {
        bool display;
        std::vector<std::pair<std::string, std::string>> terminals;
        // `LOG` is a placeholder for the log path, which is known only once the round has its
        // folder.
        json reply;  // without the pid
        // An empty string is found in any text, so it checks nothing.
        std::string also_logged;
    };
    const std::vector<Case> cases = {
        {false, {{"x-terminal-emulator", working}}, {{"log", "LOG"}}, ""},
        {true, {}, {{"log", "LOG"}}, ""},
        {true,
         {{"gnome-terminal", working}, {"xterm", working}},
         {{"terminal", "gnome-terminal"}},
         "via gnome-terminal"},
        {true,
         {{"x-terminal-emulator", working}, {"xterm", working}},
         {{"terminal", "x-terminal-emulator"}},
         "via x-terminal-emulator"},
        {true,
         {{"x-terminal-emulator", broken}, {"xterm", working}},
         {{"terminal", "xterm"}},
         "x-terminal-emulator did not start: "},
        {true, {{"gnome-terminal", broken}, {"xterm", broken}}, {{"log", "LOG"}}, "xterm did not start: "},
    };
    for (const Case& c : cases) {
        // `mkdtemp` writes the chosen name into this array, so it must be writable and start from
        // the pattern again in each round.
        char tmpl[] = "/tmp/orvane-console-XXXXXX";
        const std::filesystem::path dir(mkdtemp(tmpl));
        const std::filesystem::path bin = dir / "bin";
        std::filesystem::create_directory(bin);
        // PATH will hold this folder alone, which hides the machine's own terminals, so `sh` has
        // to be found here too.
        std::filesystem::create_symlink("/bin/sh", bin / "sh");
        for (const auto& [name, text] : c.terminals) {
            std::ofstream(bin / name) << text;
            std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
        }
        // The script uses only shell builtins, as PATH offers little else. `set -- $s` splits the
        // stat line at blanks, and the start time is field 22; the braces matter, because `$22`
        // would mean `$2` followed by a 2.
        const std::filesystem::path script = dir / "debug_start.sh";
        // The program names itself after the script, its start time as its process's stat line has it.
        std::ofstream(script) << "p=$1 t=$2; read -r s < /proc/$p/stat; set -- $s\n"
                                 "echo \"started in $(pwd) by $p at $t, which started at ${22}\"\n";
        const std::filesystem::path log = dir / "debug-console.log";
        // Declared outside the block so that the result outlives the overrides, which end before
        // any check runs.
        Result<json> r = fail("not run");
        {
            const ScopedEnv path("PATH", bin.string());
            const ScopedEnv display("DISPLAY", c.display ? std::optional<std::string>(":99") : std::nullopt);
            // Unset in every round, so that a Wayland session on the test machine cannot count as
            // a display.
            const ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
            r = host::launch_console({"sh", {script.string()}, true}, log);
        }
        const std::string what = c.reply.dump();
        ASSERT_TRUE(r.ok()) << what << " " << r.error();
        EXPECT_GT(r.value().at("pid").get<int>(), 0) << what;
        json reply = r.value();
        reply.erase("pid");
        json expected = c.reply;
        if (expected.contains("log")) expected["log"] = log.string();
        EXPECT_EQ(reply, expected);
        std::string logged;
        // The launch does not wait for the script's output, so the log is polled for up to 400 ×
        // 25 ms, or 10 seconds. A fake terminal prints its `via` line before running the script,
        // so that line is already there when this one shows up.
        for (int i = 0; i < 400 && logged.find("started in ") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            logged = text_of(log);
        }
        EXPECT_NE(logged.find("started in "), std::string::npos) << what << "\n" << logged;
        EXPECT_NE(logged.find(c.also_logged), std::string::npos) << what << "\n" << logged;
        std::smatch by;
        ASSERT_TRUE(std::regex_search(logged, by, std::regex(R"(by (\d+) at (\d+), which started at (\d+))")))
            << logged;
        // The script is handed the pid of the launching process, here the test itself, and not the
        // console's pid from the reply.
        EXPECT_EQ(by[1], std::to_string(::getpid()));
        EXPECT_EQ(by[2], by[3]);
        // Without a terminal in the reply none may have run, even in the first case, where a
        // working one is on PATH but there is no display.
        if (!expected.contains("terminal")) EXPECT_EQ(logged.find("via "), std::string::npos) << what << "\n" << logged;
        std::filesystem::remove_all(dir);
    }
}

TEST(ShellRun, AConsoleScriptThatIsALinkIsRefused) {
    char tmpl[] = "/tmp/orvane-console-XXXXXX";
    const std::filesystem::path dir(mkdtemp(tmpl));
    // The target is a plain file that would leave a trace if run, so being reached through a link
    // is the only ground for refusal.
    std::ofstream(dir / "elsewhere.sh") << "echo should not run > '" << (dir / "ran").string() << "'\n";
    std::filesystem::create_symlink(dir / "elsewhere.sh", dir / "debug_start.sh");
    std::filesystem::create_directory(dir / "folder.sh");
    for (const char* name : {"debug_start.sh", "folder.sh"}) {
        const auto r = host::launch_console({"sh", {(dir / name).string()}, true}, dir / "debug-console.log");
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_EQ(r.error(), "the console script is not a plain file (links are refused): " + (dir / name).string());
    }
    EXPECT_FALSE(host::launch_console({"sh", {(dir / "missing.sh").string()}, true}, dir / "debug-console.log").ok());
    // Refusal comes before the log is created, and the linked script never ran.
    EXPECT_FALSE(std::filesystem::exists(dir / "debug-console.log"));
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
    std::filesystem::remove_all(dir);
}
