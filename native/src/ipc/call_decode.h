#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "ipc/call.h"

namespace orvane::ipc {

// A call the page's bridge may make: its command's name and arguments.
struct DecodedCall {
    std::string name;
    Payload payload;
};
// A call that carries the key but asks for nothing that can be run: answered with `message`.
struct RefusedCall {
    std::string message;
};
// A text that is no call of the page's bridge (no key, a wrong one): never answered.
struct DroppedCall {
    std::string why;
};
using CallDecoding = std::variant<DecodedCall, RefusedCall, DroppedCall>;

// The one reading of a call's text as the bridge world sends it. It writes call_head (the key's
// member) first: a text that begins so is answered even when the rest cannot be read, so the
// page's promise settles.
CallDecoding decode_call(std::string_view text, std::string_view key);

// The text every call of the bridge begins with, for `key`.
std::string call_head(std::string_view key);

}  // namespace orvane::ipc
