/*
 * Builds a perfect hash table, in which n keys fill exactly n slots. Keys are hashed under a
 * random key and grouped into buckets, and each bucket gets a displacement pair that moves its
 * members to free slots. If a bucket finds no pair, everything restarts with a new hash key.
 */
#include "asset_table_builder.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "config/siphash.h"

namespace orvane::tools {
namespace {

struct KeyHash {
    uint32_t g, f1, f2;
};

bool try_key(const std::vector<KeyHash>& hashes, uint64_t hash_key, PerfectHashTable& out) {
    const size_t n = hashes.size();
    const size_t bucket_count = (n + 4) / 5;
    std::vector<std::vector<size_t>> buckets(bucket_count);
    for (size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
    std::vector<size_t> order(bucket_count);
    for (size_t i = 0; i < bucket_count; ++i) order[i] = i;
    // Large buckets need several free slots at once, so they go first while the table is still
    // empty.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

    std::vector<size_t> slots(n, SIZE_MAX);
    std::vector<uint64_t> stamp(n, 0);  // marks slots taken by the bucket being tried
    uint64_t generation = 0;
    std::vector<std::pair<uint32_t, uint32_t>> disps(bucket_count, {0, 0});
    std::vector<size_t> chosen;
    for (size_t b : order) {
        const auto& members = buckets[b];
        bool placed = false;
        for (uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                // A new number invalidates the previous try's stamps without clearing the array.
                ++generation;
                chosen.clear();
                bool ok = true;
                for (size_t k : members) {
                    // A lookup must repeat this 32-bit wrapping sum: with n = 10, d1 = 2, d2 = 5,
                    // f1 = 3 and f2 = 4 it gives 15 % 10 = 5.
                    const uint32_t idx = (d2 + hashes[k].f1 * d1 + hashes[k].f2) % uint32_t(n);
                    if (slots[idx] != SIZE_MAX || stamp[idx] == generation) {
                        ok = false;
                        break;
                    }
                    stamp[idx] = generation;
                    chosen.push_back(idx);
                }
                if (!ok) continue;
                for (size_t i = 0; i < members.size(); ++i) slots[chosen[i]] = members[i];
                disps[b] = {d1, d2};
                placed = true;
            }
        }
        if (!placed) return false;
    }
    out.hash_key = hash_key;
    out.displacements = std::move(disps);
    out.slots = std::move(slots);
    return true;
}

}  // namespace

PerfectHashTable build_perfect_hash(const std::vector<std::string>& keys, uint64_t seed) {
    PerfectHashTable table;
    // Without keys, the modulo operations would divide by zero.
    if (keys.empty()) return table;
    std::mt19937_64 rng(seed);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const uint64_t hash_key = rng();
        std::vector<KeyHash> hashes;
        hashes.reserve(keys.size());
        for (const auto& k : keys) {
            const SipHash128 h = siphash13_128(0, hash_key, k);
            hashes.push_back({uint32_t(h.first >> 32), uint32_t(h.first), uint32_t(h.second)});
        }
        if (try_key(hashes, hash_key, table)) return table;
    }
    // Equal keys collide under every hash key, so duplicates end up here.
    throw std::runtime_error("no perfect hash found for the asset keys");
}

}  // namespace orvane::tools
