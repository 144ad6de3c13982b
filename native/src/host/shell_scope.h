#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/result.h"
#include "config/access_table.h"

namespace orvane::host {

// What a granted shell request runs: the entry's program with the argument list built from its items.
struct ShellProgram {
    std::string cmd;
    std::vector<std::string> args;
    bool terminal = false;
};

// Matches a "plugin:shell|execute" request against the shell scope entries of its call.
// `page_args` is what the page sent as "args": a list of strings, one string, or null.
Result<ShellProgram> match_shell_request(const acl::CallScopes& scopes, const std::string& program,
                                         const nlohmann::json& page_args, bool sidecar);

std::string program_not_allowed_text(const std::string& program);

}  // namespace orvane::host
