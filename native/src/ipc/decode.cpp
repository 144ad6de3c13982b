/*
 * Reads typed arguments out of a call's payload. Each payload decoder pairs a reader, which checks
 * and converts one JSON value, with read_member, which finds the value and decides what absence
 * means; read_required adds that a value must exist. Readers report only what is wrong with the
 * value, and read_member wraps that text with the key and the command's name. Nothing here changes
 * the call, so several arguments can be decoded from it in turn.
 */
#include "ipc/decode.h"

#include "common/base64.h"
#include "ipc/messages.h"

namespace orvane::ipc {
namespace {

using nlohmann::json;

// The found value as a JSON reader names it in its type errors.
std::string unexpected(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case json::value_t::string:
            // A plain dump throws on a string that is not valid UTF-8, and text carried through
            // `textMember` gets here without passing a JSON parser. The replace handler
            // substitutes the bad bytes, so building an error message does not itself fail.
            return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
        case json::value_t::array:
            return "sequence";
        case json::value_t::object:
            return "map";
        default:
            return "byte array";
    }
}

Error mismatch(const json& found, std::string_view expected) { return fail(type_mismatch_message(found, expected)); }

Result<std::string> read_string(const json& v) {
    if (!v.is_string()) return mismatch(v, "a string");
    return v.get<std::string>();
}

Result<bool> read_bool(const json& v) {
    if (!v.is_boolean()) return mismatch(v, "a boolean");
    return v.get<bool>();
}

// The first element that is not a string fails the whole list, and the message does not tell its
// position: ["a", null] gives "invalid type: null, expected a string".
Result<std::vector<std::string>> read_string_list(const json& v) {
    if (!v.is_array()) return mismatch(v, "a sequence");
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const json& element : v) {
        Result<std::string> s = read_string(element);
        if (!s) return fail(s.error());
        out.push_back(std::move(s).value());
    }
    return out;
}

// One element of a list of byte values: an integer from 0 to 255.
Result<std::uint8_t> read_byte(const json& v) {
    if (!v.is_number_integer()) return mismatch(v, "u8");
    // Signed and unsigned numbers are stored differently, so each is compared in its own type; -1
    // is seen as -1 and not as a huge unsigned number. 255 passes, 256 is an invalid value, and
    // 3.0 has already failed above as a floating point.
    const bool in_range = v.is_number_unsigned() ? v.get<std::uint64_t>() <= 255
                                                 : v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 255;
    if (!in_range) return fail("invalid value: integer `" + v.dump() + "`, expected u8");
    return static_cast<std::uint8_t>(v.get<std::int64_t>());
}

Result<Bytes> read_bytes(const json& v) {
    if (v.is_array()) {
        Bytes out;
        out.reserve(v.size());
        for (const json& element : v) {
            Result<std::uint8_t> byte = read_byte(element);
            if (!byte) return fail(byte.error());
            out.push_back(*byte);
        }
        return out;
    }
    if (!v.is_string()) return mismatch(v, "a sequence of bytes or a base64 string");
    // The reference avoids copying the base64 text, which can be large, before it is decoded.
    std::optional<Bytes> bytes = base64_decode(v.get_ref<const std::string&>());
    // The text is not quoted back: it may be an archive's worth.
    if (!bytes) return fail("invalid value: a string that is not base64, expected a base64 string");
    return std::move(*bytes);
}

Result<std::uint32_t> read_u32(const json& v) {
    if (!v.is_number_integer()) return mismatch(v, "u32");
    // The upper bound is inclusive: 4294967295 is accepted and 4294967296 is refused. Past this
    // check the value also fits a signed 64-bit integer, so the cast below loses nothing.
    const bool in_range = v.is_number_unsigned() ? v.get<std::uint64_t>() <= UINT32_MAX
                                                 : v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= UINT32_MAX;
    if (!in_range) return fail("invalid value: integer `" + v.dump() + "`, expected u32");
    return static_cast<std::uint32_t>(v.get<std::int64_t>());
}

// Looks the key up and reads it; an absent optional member yields no value.
template <class T, class Reader>
Result<std::optional<T>> read_member(const Call& call, std::string_view key, bool required, Reader reader) {
    // Raw bytes have no members to look up, so even an optional argument fails here instead of
    // counting as absent. The std::get below relies on this check, since it would throw on bytes.
    if (std::holds_alternative<Bytes>(call.payload)) {
        return fail(invalid_args_message(key, call.name, bytes_payload_message(call.name, key)));
    }
    const json& payload = std::get<json>(call.payload);
    const json* member = nullptr;
    // A payload that is not an object, such as the null of a call sent without one, counts as
    // having no members: optional arguments come out empty and required ones report a missing key.
    if (payload.is_object()) {
        const auto it = payload.find(std::string(key));
        if (it != payload.end()) member = &*it;
    }
    if (member == nullptr && required) {
        return fail(invalid_args_message(key, call.name, missing_key_message(call.name, key)));
    }
    // Null equals absence only for an optional member. For a required one it goes on to the
    // reader, which reports a type mismatch, so the page can tell a null from a missing key.
    if (member == nullptr || (!required && member->is_null())) return std::optional<T>{};
    Result<T> value = reader(*member);
    if (!value) return fail(invalid_args_message(key, call.name, value.error()));
    return std::optional<T>(std::move(value).value());
}

// With `required` set, read_member either fails or returns a filled optional, so the dereference
// at the end needs no check of its own.
template <class T, class Reader>
Result<T> read_required(const Call& call, std::string_view key, Reader reader) {
    Result<std::optional<T>> r = read_member<T>(call, key, true, reader);
    if (!r) return fail(r.error());
    return std::move(*r.value());
}

}  // namespace

// For the number 5 where text is wanted this gives "invalid type: integer `5`, expected a string".
// Lists and objects are named by kind only, without their contents.
std::string type_mismatch_message(const nlohmann::json& found, std::string_view expected) {
    return "invalid type: " + unexpected(found) + ", expected " + std::string(expected);
}

Result<std::string> decode(const Call& call, const Text& kind) {
    return read_required<std::string>(call, kind.key, read_string);
}

Result<std::optional<std::string>> decode(const Call& call, const OptionalText& kind) {
    return read_member<std::string>(call, kind.key, false, read_string);
}

Result<bool> decode(const Call& call, const Flag& kind) { return read_required<bool>(call, kind.key, read_bool); }

Result<std::optional<bool>> decode(const Call& call, const OptionalFlag& kind) {
    return read_member<bool>(call, kind.key, false, read_bool);
}

Result<std::vector<std::string>> decode(const Call& call, const TextList& kind) {
    return read_required<std::vector<std::string>>(call, kind.key, read_string_list);
}

Result<std::optional<std::vector<std::string>>> decode(const Call& call, const OptionalTextList& kind) {
    return read_member<std::vector<std::string>>(call, kind.key, false, read_string_list);
}

Result<Bytes> decode(const Call& call, const Blob& kind) { return read_required<Bytes>(call, kind.key, read_bytes); }

Result<std::uint32_t> decode(const Call& call, const Unsigned32& kind) {
    return read_required<std::uint32_t>(call, kind.key, read_u32);
}

Result<std::optional<std::uint32_t>> decode(const Call& call, const OptionalUnsigned32& kind) {
    return read_member<std::uint32_t>(call, kind.key, false, read_u32);
}

// This decoder cannot fail and leaves the payload alone, so it also works for a call that carries
// raw bytes.
Result<AppHandle> decode(const Call& call, const ApplicationHandle&) { return call.app; }

}  // namespace orvane::ipc
