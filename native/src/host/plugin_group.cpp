#include "host/plugin_group.h"

#include "ipc/messages.h"

namespace orvane::host {
namespace {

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
    const nlohmann::json* v = member(r, key);
    if (!v) return fail(ipc::missing_key_message(r.command, key));
    if (!v->is_string()) return invalid(r, key, "a string");
    return v->get<std::string>();
}

Result<std::optional<std::string>> optional_text_arg(const PluginRequest& r, std::string_view key) {
    const nlohmann::json* v = member(r, key);
    if (!v) return std::optional<std::string>();
    if (!v->is_string()) return invalid(r, key, "a string");
    return std::optional<std::string>(v->get<std::string>());
}

Result<long long> integer_arg(const PluginRequest& r, std::string_view key) {
    const nlohmann::json* v = member(r, key);
    if (!v) return fail(ipc::missing_key_message(r.command, key));
    if (!v->is_number_integer()) return invalid(r, key, "an integer");
    return v->get<long long>();
}

Result<std::uint32_t> unsigned32_arg(const PluginRequest& r, std::string_view key) {
    const nlohmann::json* v = member(r, key);
    if (!v) return fail(ipc::missing_key_message(r.command, key));
    if (!v->is_number_unsigned() || v->get<std::uint64_t>() > UINT32_MAX) return invalid(r, key, "a u32");
    return std::uint32_t(v->get<std::uint64_t>());
}

Result<std::vector<std::string>> text_list_arg(const PluginRequest& r, std::string_view key) {
    const nlohmann::json* v = member(r, key);
    if (!v) return fail(ipc::missing_key_message(r.command, key));
    if (!v->is_array()) return invalid(r, key, "a sequence of strings");
    std::vector<std::string> out;
    for (const auto& item : *v) {
        if (!item.is_string()) return invalid(r, key, "a sequence of strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<std::optional<paths::BaseDirectory>> base_dir_option(const PluginRequest& r) {
    const nlohmann::json* options = member(r, "options");
    if (!options || !options->is_object() || !options->contains("baseDir") || (*options)["baseDir"].is_null())
        return std::optional<paths::BaseDirectory>();
    const nlohmann::json& v = (*options)["baseDir"];
    const auto dir = v.is_number_integer() ? paths::base_directory_from_number(v.get<long long>()) : std::nullopt;
    if (!dir) return invalid(r, "options", "a base directory number");
    return std::optional<paths::BaseDirectory>(*dir);
}

}  // namespace orvane::host
