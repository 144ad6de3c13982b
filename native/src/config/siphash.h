#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane {

struct SipHash128 {
    uint64_t first;
    uint64_t second;
};

// SipHash with c compression and d finalisation rounds, 128-bit output.
SipHash128 siphash128(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, const void* data, size_t len);
uint64_t siphash64(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, const void* data, size_t len);

inline SipHash128 siphash13_128(uint64_t k0, uint64_t k1, std::string_view bytes) {
    return siphash128(1, 3, k0, k1, bytes.data(), bytes.size());
}

}  // namespace orvane
