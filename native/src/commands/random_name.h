#pragma once

#include <cstddef>
#include <string>

namespace orvane::commands {

// `length` characters drawn uniformly from A-Z, a-z and 0-9 by a generator
// private to the calling thread and seeded from the system.
std::string random_alphanumeric(std::size_t length);

}  // namespace orvane::commands
