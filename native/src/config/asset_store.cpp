/*
 * Finds embedded files through a hash table with one candidate slot per key, then decompresses the
 * match with Brotli into a new buffer. Nothing is cached, so each lookup decodes again.
 */
#include "config/asset_store.h"

#include <brotli/decode.h>

#include <cstring>

#include "config/siphash.h"

namespace orvane {

std::optional<size_t> asset_slot(std::span<const Displacement> displacements, size_t entry_count, uint64_t hash_key,
                                 std::string_view key) {
    if (displacements.empty() || entry_count == 0) return std::nullopt;
    const SipHash128 h = siphash13_128(0, hash_key, key);
    const uint32_t g = uint32_t(h.first >> 32);
    const uint32_t f1 = uint32_t(h.first);
    const uint32_t f2 = uint32_t(h.second);
    const Displacement& d = displacements[g % displacements.size()];
    // Unsigned arithmetic wraps at 32 bits, and the table must have been built with the same
    // formula. With d1 = 2, d2 = 1, f1 = 3 and f2 = 4 the index is 11, slot 1 of 10.
    const uint32_t index = d.d2 + f1 * d.d1 + f2;
    return size_t(index % entry_count);
}

std::optional<size_t> asset_slot(const AssetStore& store, std::string_view key) {
    return asset_slot(store.displacements, store.entries.size(), store.hash_key, key);
}

std::optional<AssetBytes> find_asset(const AssetStore& store, std::string_view key) {
    const auto slot = asset_slot(store, key);
    if (!slot) return std::nullopt;
    const AssetEntry& e = store.entries[*slot];
    // Unknown keys land on a slot too, so only this comparison tells them apart. Checking the
    // length first keeps memcmp within the stored key.
    if (e.key_len != key.size() || std::memcmp(e.key, key.data(), key.size()) != 0) return std::nullopt;

    // The table knows the decoded size: one call decodes straight into the answer.
    AssetBytes out(e.size);
    uint8_t none = 0;
    size_t decoded = out.size();
    // An empty vector may have a null data pointer, so `none` stands in for it. `decoded` goes in
    // as the capacity and comes back as the count written.
    if (BrotliDecoderDecompress(e.data_len, e.data, &decoded, out.empty() ? &none : out.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded != e.size)
        return std::nullopt;
    return out;
}

std::vector<HashRecord> script_hash_records(const AssetStore& store, std::string_view) {
    return {store.script_hashes.begin(), store.script_hashes.end()};
}

}  // namespace orvane
