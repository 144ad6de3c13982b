#include "ipc/call_text.h"

#include <simdjson.h>

namespace orvane::ipc {
namespace {

using nlohmann::json;

// Below this size a call is read as it always was; the fast parser's set-up is not worth it.
constexpr std::size_t kLargeCallText = 64 * 1024;

// Numbers keep the types the general reader gives them: a whole number of no sign is unsigned
// (-0 too, which that reader holds signed: the one difference, and no call's member minds it).
json value_of(simdjson::dom::element element) {
    switch (element.type()) {
        case simdjson::dom::element_type::OBJECT: {
            json object = json::object();
            // A key given twice keeps its last value, as the general reader keeps it.
            for (simdjson::dom::key_value_pair member : simdjson::dom::object(element)) {
                object[std::string(member.key)] = value_of(member.value);
            }
            return object;
        }
        case simdjson::dom::element_type::ARRAY: {
            json array = json::array();
            for (simdjson::dom::element item : simdjson::dom::array(element)) array.push_back(value_of(item));
            return array;
        }
        case simdjson::dom::element_type::STRING:
            return std::string(std::string_view(element));
        case simdjson::dom::element_type::INT64: {
            const std::int64_t number = std::int64_t(element);
            return number >= 0 ? json(static_cast<std::uint64_t>(number)) : json(number);
        }
        case simdjson::dom::element_type::UINT64:
            return std::uint64_t(element);
        case simdjson::dom::element_type::DOUBLE:
            return double(element);
        case simdjson::dom::element_type::BOOL:
            return bool(element);
        case simdjson::dom::element_type::NULL_VALUE:
            return nullptr;
    }
    return json(json::value_t::discarded);
}

json parse_json_text(std::string_view text) {
    if (text.size() >= kLargeCallText) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        // What the fast parser refuses (a number past 64 bits among others) the general reader
        // judges, so both roads refuse the same texts.
        if (parser.parse(text.data(), text.size()).get(root) == simdjson::SUCCESS) return value_of(root);
    }
    return json::parse(text, nullptr, false);
}

}  // namespace

json parse_call_text(std::string_view text) {
    const std::size_t cut = text.find('\n');
    if (cut != std::string_view::npos) {
        json call = parse_json_text(text.substr(0, cut));
        const auto member = call.is_object() ? call.find("textMember") : call.end();
        if (member != call.end()) {
            // a member name of another type stays for the bridge to refuse
            if (!member->is_string()) return call;
            const std::string name = member->get<std::string>();
            call.erase(member);
            const auto payload = call.find("payload");
            if (payload != call.end() && payload->is_object()) (*payload)[name] = std::string(text.substr(cut + 1));
            return call;
        }
    }
    return parse_json_text(text);
}

bool is_plain_json_text(std::string_view text) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    return parser.parse(text.data(), text.size()).get(root) == simdjson::SUCCESS;
}

}  // namespace orvane::ipc
