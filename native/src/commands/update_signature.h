#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace orvane::commands {

// Whether the file carries a detached Ed25519 signature (the 64 raw bytes of
// the signature file) by one of the trusted public keys (64 hex digits each).
// The error text is the reason for a refusal.
Status verify_signature(const std::filesystem::path& file, const std::filesystem::path& signature_file,
                        const std::vector<std::string>& trusted_keys);

// The trusted keys that are well-formed; a refusal when there are none.
Result<std::vector<std::string>> usable_keys(const std::vector<std::string>& trusted_keys);

}  // namespace orvane::commands
