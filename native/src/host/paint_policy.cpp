/*
 * Decides from an environment value and the names in a device folder whether the view may paint
 * with the GPU; without emulation the settings stay untouched.
 */
#include "host/paint_policy.h"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <system_error>

namespace orvane::host {

bool gpu_is_emulated(const std::filesystem::path& dri_folder, const char* always_software) {
    // Mesa reads its switch as a yes or no; anything else leaves it off.
    if (always_software)
        for (const char* yes : {"1", "true", "y", "yes"})
            if (std::strcmp(always_software, yes) == 0) return true;
    // With the error code, a missing or unreadable folder throws nothing and ends the loop, which
    // counts as emulated. A folder holding "card0" alone does too; "renderD128" beside it does
    // not.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dri_folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with("renderD")) return false;
    return true;
}

void apply_paint_policy(WebKitSettings* settings) {
    if (gpu_is_emulated("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE")))
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace orvane::host
