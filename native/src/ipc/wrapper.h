#pragma once

#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>

#include "ipc/decode.h"
#include "ipc/reply.h"

namespace orvane::ipc {

// The work every command shares: decode the kinds in order, stopping at the
// first failure, run the body with the decoded values and write its reply.
template <class Body, class... Kinds>
Answer run_command(const Call& call, Body body, Kinds... kinds) {
    const std::tuple<Kinds...> spec{kinds...};
    std::tuple<std::optional<typename Kinds::type>...> values;
    std::string failure;
    const bool decoded = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ([&] {
            auto r = decode(call, std::get<I>(spec));
            if (!r) {
                failure = r.error();
                return false;
            }
            std::get<I>(values).emplace(std::move(r).value());
            return true;
        }() && ...);
    }
    (std::index_sequence_for<Kinds...>{});
    if (!decoded) return Answer::failure(std::move(failure));
    return to_answer(std::apply([&](auto&... v) { return body(std::move(*v)...); }, values));
}

}  // namespace orvane::ipc
