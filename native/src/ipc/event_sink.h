#pragma once

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace orvane::ipc {

// The application handle a command body receives: it can only send named
// events to every window of the application. An event the host does not
// take (the window is gone) is an error text; delivery itself is later.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual Status emit(std::string_view event, const nlohmann::json& payload) = 0;
};

using AppHandle = std::shared_ptr<EventSink>;

}  // namespace orvane::ipc
