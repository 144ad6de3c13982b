#pragma once

#include <string>
#include <system_error>

namespace orvane {

// The cause of a failed system call: its message and " (os error N)".
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& code);

}  // namespace orvane
