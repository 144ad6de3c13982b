#include "config/update_settings.h"

#include <sstream>

namespace orvane {

UpdateSettings update_settings() {
    UpdateSettings settings{ORVANE_UPDATE_SERVER, {}};
    // A release build names its publisher keys, separated by blanks; none means nothing verifies.
    std::istringstream keys(ORVANE_UPDATE_PUBLIC_KEYS);
    for (std::string key; keys >> key;) settings.trusted_keys.push_back(key);
    return settings;
}

}  // namespace orvane
