/*
 * Reads typed arguments for command bodies out of a call's JSON. The text, list and 32-bit readers
 * hand over to the bridge's decoder, while the integer and base directory readers inspect the JSON
 * here and build errors with the same message helper.
 */
#include "host/plugin_group.h"

#include "ipc/decode.h"
#include "ipc/messages.h"

namespace orvane::host {
namespace {

// Args that are no object, a missing key and an explicit null all give a null pointer. The result
// points into the request's args and is valid only as long as they are.
const nlohmann::json* member(const PluginRequest& r, std::string_view key) {
    if (!r.args.is_object()) return nullptr;
    const auto it = r.args.find(key);
    return it == r.args.end() || it->is_null() ? nullptr : &*it;
}

Error invalid(const PluginRequest& r, std::string_view key, std::string_view expected) {
    return fail(ipc::invalid_args_message(key, r.command, "expected " + std::string(expected)));
}

}  // namespace

Result<std::string> text_arg(const PluginRequest& r, std::string_view key) {
    return ipc::decode(r.call, ipc::Text{key});
}

Result<std::optional<std::string>> optional_text_arg(const PluginRequest& r, std::string_view key) {
    return ipc::decode(r.call, ipc::OptionalText{key});
}

Result<std::uint32_t> unsigned32_arg(const PluginRequest& r, std::string_view key) {
    return ipc::decode(r.call, ipc::Unsigned32{key});
}

Result<std::vector<std::string>> text_list_arg(const PluginRequest& r, std::string_view key) {
    return ipc::decode(r.call, ipc::TextList{key});
}

Result<long long> integer_arg(const PluginRequest& r, std::string_view key) {
    const nlohmann::json* v = member(r, key);
    if (!v) return fail(ipc::invalid_args_message(key, r.command, ipc::missing_key_message(r.command, key)));
    // Tests the stored JSON type, not the value: 3 passes, while 3.0 is a float and is refused.
    if (!v->is_number_integer()) return invalid(r, key, "an integer");
    return v->get<long long>();
}

Result<std::optional<paths::BaseDirectory>> base_dir_option(const PluginRequest& r) {
    const nlohmann::json* options = member(r, "options");
    // All of these mean that no base directory was asked for, which is a success with an empty
    // optional; only a non-null "baseDir" is validated.
    if (!options || !options->is_object() || !options->contains("baseDir") || (*options)["baseDir"].is_null())
        return std::optional<paths::BaseDirectory>();
    const nlohmann::json& v = (*options)["baseDir"];
    // A value that is no integer and an integer with no matching directory both end up empty here
    // and share one error, reported against the top-level key "options".
    const auto dir = v.is_number_integer() ? paths::base_directory_from_number(v.get<long long>()) : std::nullopt;
    if (!dir) return invalid(r, "options", "a base directory number");
    return std::optional<paths::BaseDirectory>(*dir);
}

}  // namespace orvane::host
