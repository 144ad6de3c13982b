/*
 * Formats errno values with their number; an error_code takes that path only when its category is
 * the system or generic one.
 */
#include "common/os_error.h"

namespace orvane {

std::string os_error_text(int code) {
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& code) {
    if (code.category() != std::system_category() && code.category() != std::generic_category()) {
        return code.message();
    }
    return os_error_text(code.value());
}

}  // namespace orvane
