/*
 * Computes SipHash with 64-bit or 128-bit output: compress mixes the key and the data into a
 * State, then the public functions run the finishing rounds and fold it.
 */
#include "config/siphash.h"

namespace orvane {
namespace {

// b must be from 1 to 63, since a shift by 64 is undefined.
inline uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
    uint64_t v0, v1, v2, v3;
    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    void rounds(int n) {
        for (int i = 0; i < n; ++i) round();
    }
    uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// Reads bytewise, so alignment and host byte order don't matter; n is at most 8, and 0 gives 0.
inline uint64_t load_le(const unsigned char* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

State compress(int c, uint64_t k0, uint64_t k1, const void* data, size_t len, bool wide) {
    State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
            k1 ^ 0x7465646279746573ULL};
    if (wide) s.v1 ^= 0xee;
    const auto* p = static_cast<const unsigned char*>(data);
    const size_t whole = len & ~size_t(7);
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = load_le(p + i, 8);
        s.v3 ^= m;
        s.rounds(c);
        s.v0 ^= m;
    }
    // The last block holds the 0 to 7 leftover bytes, with the length modulo 256 on top: 10 bytes
    // leave 2 here, under a top byte of 10.
    const uint64_t b = (uint64_t(len) << 56) | load_le(p + whole, len - whole);
    s.v3 ^= b;
    s.rounds(c);
    s.v0 ^= b;
    return s;
}

}  // namespace

SipHash128 siphash128(int c, int d, uint64_t k0, uint64_t k1, const void* data, size_t len) {
    State s = compress(c, k0, k1, data, len, true);
    s.v2 ^= 0xee;
    s.rounds(d);
    // Taken before v1 changes; the second half continues from the same state.
    const uint64_t first = s.fold();
    s.v1 ^= 0xdd;
    s.rounds(d);
    return {first, s.fold()};
}

uint64_t siphash64(int c, int d, uint64_t k0, uint64_t k1, const void* data, size_t len) {
    State s = compress(c, k0, k1, data, len, false);
    s.v2 ^= 0xff;
    s.rounds(d);
    return s.fold();
}

}  // namespace orvane
