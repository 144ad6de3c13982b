/*
 * Sorts a bridge text into a call to run, a refusal or a drop. The text is parsed first, then its
 * key is compared, and only after a match are the name, `textMember` and `bytes` checked, in that
 * order, so the first wrong member decides the refusal. The payload is moved out last.
 */
#include "ipc/call_decode.h"

#include "ipc/call_text.h"
#include "ipc/decode.h"
#include "ipc/messages.h"

namespace orvane::ipc {
namespace {

using nlohmann::json;

// Takes the payload out of the call, so a large one is never copied.
Payload payload_of(json& message, bool bytes) {
    const auto found = message.find("payload");
    json payload = found == message.end() ? json() : std::move(*found);
    if (!bytes || !payload.is_array()) return payload;
    Bytes raw;
    raw.reserve(payload.size());
    for (const json& b : payload) {
        // One element outside 0 to 255 keeps the whole list as JSON: [1, 256] comes back as that
        // list, not as one byte.
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return payload;
        raw.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    return raw;
}

}  // namespace

std::string call_head(std::string_view key) { return "{\"key\":" + json(std::string(key)).dump() + ","; }

CallDecoding decode_call(std::string_view text, std::string_view key) {
    json message = parse_call_text(text);
    if (!message.is_object()) {
        // Without an object there is no key member to compare, so the raw prefix decides: only a
        // text that starts with this exact key earns an answer.
        if (!text.starts_with(call_head(key))) return DroppedCall{"a bridge message that is not a call arrived"};
        return RefusedCall{unreadable_call_message()};
    }
    const json found_key = message.value("key", json());
    if (!found_key.is_string() || found_key.get<std::string>() != key) {
        return DroppedCall{"a call with a wrong invoke key arrived"};
    }
    const json name = message.value("cmd", json());
    if (!name.is_string()) return RefusedCall{type_mismatch_message(name, "a string")};
    if (const auto member = message.find("textMember"); member != message.end() && !member->is_string()) {
        return RefusedCall{
            invalid_args_message("textMember", name.get<std::string>(), type_mismatch_message(*member, "a string"))};
    }
    const json bytes = message.value("bytes", json(false));
    if (!bytes.is_boolean()) {
        return RefusedCall{
            invalid_args_message("bytes", name.get<std::string>(), type_mismatch_message(bytes, "a boolean"))};
    }
    return DecodedCall{name.get<std::string>(), payload_of(message, bytes.get<bool>())};
}

}  // namespace orvane::ipc
