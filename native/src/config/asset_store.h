#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane {

struct AssetEntry {
    const char* key;
    uint64_t key_len;
    const uint8_t* data;
    uint64_t data_len;
    uint64_t size;  // of the file once decoded
};

struct Displacement {
    uint32_t d1;
    uint32_t d2;
};

enum class HashKind : uint8_t { Script = 0 };

struct HashRecord {
    HashKind kind;
    std::string_view text;  // 'sha256-<base64>'
};

// Constant data produced at build time from the UI's dist folder; the
// context references it and never copies it.
struct AssetStore {
    std::span<const Displacement> displacements;
    std::span<const AssetEntry> entries;
    uint64_t hash_key;
    std::span<const HashRecord> script_hashes;
};

// The entry index a key must occupy, or nothing when the table is empty.
std::optional<size_t> asset_slot(const AssetStore& store, std::string_view key);
std::optional<size_t> asset_slot(std::span<const Displacement> displacements, size_t entry_count, uint64_t hash_key,
                                 std::string_view key);

// Makes a vector's new elements without filling them: the decoder writes every byte of a file,
// and a fill first would be one more pass over it.
template <class T>
struct LeftUnfilled : std::allocator<T> {
    LeftUnfilled() = default;
    template <class U>
    LeftUnfilled(const LeftUnfilled<U>&) noexcept {}
    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// A file's bytes as the asset protocol serves them.
using AssetBytes = std::vector<uint8_t, LeftUnfilled<uint8_t>>;

// A freshly decompressed copy of the file, or nothing when the key is absent.
std::optional<AssetBytes> find_asset(const AssetStore& store, std::string_view key);

// The page key is accepted for symmetry with per-page inline hashes; the UI
// has none, so every page gets the script records alone.
std::vector<HashRecord> script_hash_records(const AssetStore& store, std::string_view page_key);

}  // namespace orvane
