#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "ipc/call.h"

namespace orvane::ipc {

// The argument kinds of the command table. Each names the member it reads.
struct Text {
    std::string_view key;
    using type = std::string;
};
struct OptionalText {
    std::string_view key;
    using type = std::optional<std::string>;
};
struct Flag {
    std::string_view key;
    using type = bool;
};
struct OptionalFlag {
    std::string_view key;
    using type = std::optional<bool>;
};
struct TextList {
    std::string_view key;
    using type = std::vector<std::string>;
};
struct OptionalTextList {
    std::string_view key;
    using type = std::optional<std::vector<std::string>>;
};
// Bytes travel as a list of byte values, or as one base64 text: for a large
// file a JSON list of numbers costs the page several characters and a parse
// per byte.
struct Blob {
    std::string_view key;
    using type = Bytes;
};
struct Unsigned32 {
    std::string_view key;
    using type = std::uint32_t;
};
struct OptionalUnsigned32 {
    std::string_view key;
    using type = std::optional<std::uint32_t>;
};
// Supplied by the host, never read from the payload.
struct ApplicationHandle {
    using type = AppHandle;
};

// The JSON reader's text for a member of another kind: "invalid type: <found>, expected <kind>".
std::string type_mismatch_message(const nlohmann::json& found, std::string_view expected);

// Each decoder fails with the whole invalid-argument message.
Result<std::string> decode(const Call& call, const Text& kind);
Result<std::optional<std::string>> decode(const Call& call, const OptionalText& kind);
Result<bool> decode(const Call& call, const Flag& kind);
Result<std::optional<bool>> decode(const Call& call, const OptionalFlag& kind);
Result<std::vector<std::string>> decode(const Call& call, const TextList& kind);
Result<std::optional<std::vector<std::string>>> decode(const Call& call, const OptionalTextList& kind);
Result<Bytes> decode(const Call& call, const Blob& kind);
Result<std::uint32_t> decode(const Call& call, const Unsigned32& kind);
Result<std::optional<std::uint32_t>> decode(const Call& call, const OptionalUnsigned32& kind);
Result<AppHandle> decode(const Call& call, const ApplicationHandle& kind);

}  // namespace orvane::ipc
