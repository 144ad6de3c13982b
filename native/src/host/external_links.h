#pragma once

#include <string_view>

#include "common/result.h"

namespace orvane::host {

// Opens an address meant for the outside in the user's default browser or mail program
// (`xdg-open`, from an argument list). Only http, https and mailto addresses are opened;
// anything else is refused, and every refusal or failure is also told on standard error.
Status open_external_address(std::string_view address);

}  // namespace orvane::host
