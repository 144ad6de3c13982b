#pragma once

#include <future>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ipc/dispatch.h"

// One call as the page sends it, through the real handler, and its answer once it comes.
inline orvane::ipc::Answer page_call(const std::string& name, nlohmann::json args,
                                     orvane::ipc::AppHandle app = nullptr) {
    auto promise = std::make_shared<std::promise<orvane::ipc::Answer>>();
    std::future<orvane::ipc::Answer> answer = promise->get_future();
    orvane::ipc::Call call{name, std::move(args), std::move(app),
                           [promise](orvane::ipc::Answer a) { promise->set_value(std::move(a)); }};
    if (!orvane::ipc::invoke_handler(std::move(call))) return orvane::ipc::Answer::failure("no such command: " + name);
    return answer.get();
}
