/*
 * Decides whether a page may run a program and builds the exact argument list for it. The first
 * scope entry with the requested name settles the matter: its command is used as configured, and
 * its items are either fixed strings or validators that the page's argument at the same position
 * must satisfy. A mismatch refuses the whole request.
 */
#include "host/shell_scope.h"

#include <algorithm>
#include <optional>
#include <regex>

namespace orvane::host {
namespace {

// With "raw" true the pattern may match anywhere in the argument, otherwise it must cover all of
// it: "[0-9]+" accepts "a12" only when raw. An invalid pattern throws and counts as no match.
bool matches_validator(const nlohmann::json& item, const std::string& arg) {
    try {
        const std::regex re(item["validator"].get<std::string>());
        const bool raw = item.contains("raw") && item["raw"].is_boolean() && item["raw"].get<bool>();
        return raw ? std::regex_search(arg, re) : std::regex_match(arg, re);
    } catch (const std::exception&) {
        return false;
    }
}

// The built argument list, or nothing when the page's arguments do not fit the entry's items.
std::optional<std::vector<std::string>> build_args(const nlohmann::json& items, const nlohmann::json& page_args) {
    std::vector<std::string> built;
    const bool all_fixed = std::all_of(items.begin(), items.end(), [](const auto& i) { return i.is_string(); });
    // Null and the empty string both mean that no arguments were sent, which is enough only when
    // no item needs a value from the page.
    if (!page_args.is_array()) {
        const bool empty_form = page_args.is_null() || (page_args.is_string() && page_args.get<std::string>().empty());
        if (!all_fixed || !empty_form) return std::nullopt;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const nlohmann::json& item = items[i];
        if (item.is_string()) {
            built.push_back(item.get<std::string>());
            continue;
        }
        if (!item.is_object() || !item.contains("validator") || !item["validator"].is_string()) return std::nullopt;
        // Positions count fixed items too: for the items ["-l", validator] the page's ["-l", "x"]
        // takes "x" from index 1. What the page sends at a fixed position is not read, and neither
        // are values beyond the last item.
        if (i >= page_args.size() || !page_args[i].is_string()) return std::nullopt;
        const std::string arg = page_args[i].get<std::string>();
        if (!matches_validator(item, arg)) return std::nullopt;
        built.push_back(arg);
    }
    return built;
}

}  // namespace

std::string program_not_allowed_text(const std::string& program) {
    return "program not allowed on the configured shell scope: " + program;
}

Result<ShellProgram> match_shell_request(const acl::CallScopes& scopes, const std::string& program,
                                         const nlohmann::json& page_args, bool sidecar) {
    if (sidecar)
        return fail("program is not configured among the external programs of the bundle configuration: " + program);
    for (const acl::ScopeValue* entry : scopes.allow) {
        // The first entry with this name decides; if it refuses, later entries of the same name
        // are not tried.
        if (!entry->is_object() || entry->value("name", nlohmann::json()) != program) continue;
        // A missing "sidecar" defaults to true here, so an entry has to say false explicitly to be
        // usable.
        if (entry->value("sidecar", true) != false || !entry->contains("cmd") || !(*entry)["cmd"].is_string() ||
            !entry->contains("args") || !(*entry)["args"].is_array())
            return fail(program_not_allowed_text(program));
        auto args = build_args((*entry)["args"], page_args);
        if (!args) return fail(program_not_allowed_text(program));
        return ShellProgram{(*entry)["cmd"].get<std::string>(), std::move(*args), entry->value("terminal", false)};
    }
    return fail(program_not_allowed_text(program));
}

}  // namespace orvane::host
