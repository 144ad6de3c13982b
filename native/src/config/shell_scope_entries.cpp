/*
 * Builds the JSON entries for the programs the main window may start, with patterns that limit the
 * arguments of two of them.
 */
#include "config/shell_scope_entries.h"

#include <string_view>

namespace orvane::acl {

// The two alternatives take the same path bare or in double quotes; its folder part excludes
// characters that cmd treats specially, such as & and |.
const char* const kWindowsDebugLineValidator =
    R"(start cmd /K (?:[A-Za-z]:\\(?:[^&|<>^%"\r\n]*\\)?debug_start\.bat|"[A-Za-z]:\\(?:[^&|<>^%"\r\n]*\\)?debug_start\.bat"))";

std::string exact_path_validator(const std::filesystem::path& script) {
    // A folder may hold any character (a blank in TMPDIR, brackets, quotes):
    // each one the pattern language reads is escaped, so it stands for itself.
    constexpr std::string_view kPatternCharacters = R"(\^$.|?*+()[]{})";
    std::string validator;
    for (const char c : script.string()) {
        // "/tmp/a(1)/x.sh" becomes "/tmp/a\(1\)/x\.sh".
        if (kPatternCharacters.find(c) != std::string_view::npos) validator += '\\';
        validator += c;
    }
    return validator;
}

std::vector<ScopeValue> main_window_shell_scope(const std::filesystem::path& debug_script) {
    const auto entry = [](const char* name, const char* cmd, ScopeValue args) {
        return ScopeValue{{"args", std::move(args)}, {"cmd", cmd}, {"name", name}, {"sidecar", false}};
    };
    // The doubled braces around "validator" make a JSON object inside the argument array; plain
    // strings are literal arguments.
    std::vector<ScopeValue> scope{
        entry("cmd-c", "cmd", ScopeValue::array({"/C", {{"validator", kWindowsDebugLineValidator}}})),
        entry("cmd-k", "cmd", ScopeValue::array({"/K"})),
        entry("start", "start", ScopeValue::array()),
        entry("powershell", "powershell", ScopeValue::array({"-Command"})),
        entry(kLinuxDebugEntryName, "sh", ScopeValue::array({{{"validator", exact_path_validator(debug_script)}}})),
    };
    // Relies on the debug entry being last in the list above.
    scope.back()["terminal"] = true;
    return scope;
}

}  // namespace orvane::acl
