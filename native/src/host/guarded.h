#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/log.h"

namespace orvane::host {

// What the main loop runs (signal handlers, sources, posted tasks) is called from C: an exception
// that left it would end the program. The fault is logged here and the callback's neutral answer
// (FALSE, null, nothing) given instead.
inline void log_fault(std::string_view where) {
    std::string what = "unknown fault";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {}
    log::line(log::Level::error, "[Host] " + std::string(where) + " ended abnormally: " + what);
}

template <auto Handler>
struct Guarded;

template <class R, class... Args, R (*Handler)(Args...)>
struct Guarded<Handler> {
    static R call(Args... args) noexcept {
        try {
            return Handler(args...);
        } catch (...) {
            log_fault("a main-loop callback");
        }
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// The handler to connect: G_CALLBACK(guarded<on_event>).
template <auto Handler>
constexpr auto guarded = &Guarded<Handler>::call;

}  // namespace orvane::host
