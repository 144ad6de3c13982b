#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "config/access_table.h"
#include "ipc/call.h"
#include "paths/base_dirs.h"

typedef struct _WebKitWebView WebKitWebView;

namespace orvane {
struct GeneratedContext;
}

namespace orvane::host {

// One call of a host command group or plug-in that passed the access check.
struct PluginRequest {
    const ipc::Call& call;     // named by the part after "|", as the decoding messages name it
    std::string_view command;  // that part
    const nlohmann::json& args;
    const acl::CallScopes& scopes;
    const GeneratedContext* context = nullptr;
    WebKitWebView* view = nullptr;  // the calling page's view, for the window group
};

using PluginBody = Result<nlohmann::json> (*)(const PluginRequest&);

// Window commands touch GTK and run on the main thread; the rest may block and run on a worker.
enum class RunOn { MainThread, Worker };

struct PluginCommand {
    std::string_view name;
    RunOn run_on;
    PluginBody body;
};

// Readers of the page's arguments, with the bridge's decoding messages.
Result<std::string> text_arg(const PluginRequest& r, std::string_view key);
Result<std::optional<std::string>> optional_text_arg(const PluginRequest& r, std::string_view key);
Result<long long> integer_arg(const PluginRequest& r, std::string_view key);
Result<std::uint32_t> unsigned32_arg(const PluginRequest& r, std::string_view key);
Result<std::vector<std::string>> text_list_arg(const PluginRequest& r, std::string_view key);
// The "baseDir" member of the call's "options" object, when there is one.
Result<std::optional<paths::BaseDirectory>> base_dir_option(const PluginRequest& r);

}  // namespace orvane::host
