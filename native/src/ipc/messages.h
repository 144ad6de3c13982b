#pragma once

#include <string>
#include <string_view>

namespace orvane::ipc {

inline std::string not_found_message(std::string_view name) { return "Command " + std::string(name) + " not found"; }

inline std::string not_allowed_message(std::string_view name) {
    return "Command " + std::string(name) + " not allowed by ACL";
}

inline std::string invalid_args_message(std::string_view key, std::string_view command, std::string_view cause) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(cause);
}

inline std::string missing_key_message(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

inline std::string bytes_payload_message(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
}

// A call whose text, past the key, is no JSON the host reads (a lone half of a pair escaped in it).
inline std::string unreadable_call_message() { return "invalid call: its text is not well-formed JSON"; }

}  // namespace orvane::ipc
