#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane::tools {

struct PerfectHashTable {
    uint64_t hash_key = 0;
    std::vector<std::pair<uint32_t, uint32_t>> displacements;  // one pair per five keys, rounded up
    std::vector<size_t> slots;                                 // slot -> index into the key list
};

// Searches a hash key and displacement pairs under which every key lands on
// an entry of its own. Keys must be distinct.
PerfectHashTable build_perfect_hash(const std::vector<std::string>& keys, uint64_t seed = 0x4f7276616e65ULL);

}  // namespace orvane::tools
