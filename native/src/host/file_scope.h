#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/result.h"
#include "config/access_table.h"
#include "paths/base_dirs.h"

namespace orvane::host {

// The page's path, relative to `base` when the page names one, made absolute with its links
// and dot segments resolved.
Result<std::filesystem::path> resolve_page_path(std::string_view path, std::optional<paths::BaseDirectory> base);

// Does a "path" scope entry ("$APPCACHE/**") admit `resolved`? Variables the host cannot resolve admit nothing.
bool scope_entry_admits(const acl::ScopeValue& entry, const std::filesystem::path& resolved);

// The path a file command may work on: resolved, in no denied entry and in some allowed entry,
// else "forbidden path: " and the resolved path.
Result<std::filesystem::path> path_in_scope(const acl::CallScopes& scopes, std::string_view path,
                                            std::optional<paths::BaseDirectory> base);

}  // namespace orvane::host
