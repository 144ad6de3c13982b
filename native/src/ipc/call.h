#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/event_sink.h"

namespace orvane::ipc {

using Bytes = std::vector<std::uint8_t>;

// The page normally sends one JSON object; a raw byte body is also possible.
using Payload = std::variant<nlohmann::json, Bytes>;

// What a call finally receives: on success the JSON text of the result, on
// failure the error message (sent to the page as a JSON string).
struct Answer {
    bool ok;
    std::string text;

    static Answer success(std::string json_text) { return {true, std::move(json_text)}; }
    static Answer failure(std::string message) { return {false, std::move(message)}; }
};

// One command call from the page. `respond` is called exactly once, from
// whichever thread finished the call.
struct Call {
    std::string name;
    Payload payload;
    AppHandle app;
    std::function<void(Answer)> respond;
};

// Runs a command's body: one that throws is answered with the fault's text, so no exception leaves
// a call unanswered.
template <class Body>
Answer answer_of_body(Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return Answer::failure(e.what());
    }
}

}  // namespace orvane::ipc
