#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvane::ipc {

// The application handle a command body receives: it can only send named
// events to every window of the application.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
};

using AppHandle = std::shared_ptr<EventSink>;

}  // namespace orvane::ipc
