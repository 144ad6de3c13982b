#pragma once

#include <string>
#include <vector>

namespace orvane {

struct UpdateSettings {
    std::string server_base;  // the update-file server, scheme and host, no trailing slash
    // Ed25519 public keys, 64 hex digits each, that update programs must be signed with.
    std::vector<std::string> trusted_keys;
};

// The settings the program was built with.
UpdateSettings update_settings();

}  // namespace orvane
