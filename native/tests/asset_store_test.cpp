/*
 * Checks the way from hash to served file: SipHash against known values, the perfect-hash table
 * that rests on it, and the resolver that turns a request path into a key, a body and a content
 * type. Tests on kEmbeddedAssets compare it with the files under ORVANE_UI_DIST, so both have to
 * come from the same UI build. Others make a small AssetStore by hand: build_perfect_hash settles
 * hash key, displacements and slot order, and the entries have to follow that order.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <sstream>

#include "asset_table_builder.h"
#include "config/embedded.h"
#include "config/siphash.h"
#include "host/asset_resolver.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string as_string(std::span<const uint8_t> v) { return {v.begin(), v.end()}; }

std::vector<std::pair<std::string, fs::path>> dist_files() {
    std::vector<std::pair<std::string, fs::path>> out;
    for (auto& e : fs::recursive_directory_iterator(ORVANE_UI_DIST))
        if (e.is_regular_file())
            out.emplace_back("/" + fs::relative(e.path(), ORVANE_UI_DIST).generic_string(), e.path());
    return out;
}

}  // namespace

// k0 and k1 are the key bytes 00..07 and 08..0f read as little-endian words, which is why they end
// in 00 and 08.
TEST(SipHash, MatchesReferenceVectorsOfTheStandardVariant) {
    // Key 00..0f over messages 00, 00 01, ... (the published 2-4 vectors).
    const uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    unsigned char msg[16];
    for (int i = 0; i < 16; ++i) msg[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(siphash64(2, 4, k0, k1, msg, 0), 0x726fdb47dd0e0e31ULL);
    EXPECT_EQ(siphash64(2, 4, k0, k1, msg, 1), 0x74f839c593dc67fdULL);
    EXPECT_EQ(siphash64(2, 4, k0, k1, msg, 15), 0xa129ca6149be45e5ULL);
    const SipHash128 wide = siphash128(2, 4, k0, k1, msg, 0);
    EXPECT_EQ(wide.first, 0xe6a825ba047f81a3ULL);
    EXPECT_EQ(wide.second, 0x930255c71472f66dULL);
}

TEST(SipHash, OneThreeVariantPlacesKnownKeysOfTheStoreFormula) {
    // Buckets and entries that the lookup formula yields for a 42-pair,
    // 208-entry table under hash key 0xb33780d1db3dcb27.
    struct Case {
        const char* key;
        uint32_t bucket, d1, d2, entry;
    };
    for (const Case c : {Case{"/index.html", 20, 1, 175, 108}, Case{"/assets/index-e84320a7.js", 40, 6, 165, 30}}) {
        const SipHash128 h = siphash13_128(0, 0xb33780d1db3dcb27ULL, c.key);
        // The high half of the first word picks the bucket. At five entries to a bucket, rounded
        // up, 208 entries give (208 + 4) / 5 = 42 buckets.
        EXPECT_EQ(uint32_t(h.first >> 32) % 42, c.bucket) << c.key;
        // The sum wraps at 32 bits and the wrap counts: 208 does not divide 2^32, so a wider sum
        // that passed 2^32 would leave another remainder. For /index.html it is the two low halves
        // plus 175, which lands in entry 108.
        const uint32_t index = c.d2 + uint32_t(h.first) * c.d1 + uint32_t(h.second);
        EXPECT_EQ(index % 208, c.entry) << c.key;
    }
}

TEST(AssetTable, EveryKeyOfTheBuiltUiIsFoundWhereTheFormulaPutsIt) {
    const auto files = dist_files();
    ASSERT_FALSE(files.empty());
    // Equal counts, together with a hit for each file below, show that the table holds no stale
    // entry either.
    EXPECT_EQ(kEmbeddedAssets.entries.size(), files.size());
    EXPECT_EQ(kEmbeddedAssets.displacements.size(), (files.size() + 4) / 5);
    for (const auto& [key, path] : files) {
        const auto slot = asset_slot(kEmbeddedAssets, key);
        ASSERT_TRUE(slot) << key;
        const AssetEntry& e = kEmbeddedAssets.entries[*slot];
        // A slot is computed from the hash alone, so the stored key has to be compared to prove
        // that the slot belongs to this file.
        EXPECT_EQ(std::string(e.key, e.key_len), key);
        const auto body = find_asset(kEmbeddedAssets, key);
        ASSERT_TRUE(body) << key;
        EXPECT_EQ(as_string(*body), read_file(path)) << key;
    }
}

// The lookup tidies nothing: dropping a trailing slash or adding the index name is the work of
// asset_key_for_path, before the table is asked.
TEST(AssetTable, KeysAreExactByteMatches) {
    EXPECT_TRUE(find_asset(kEmbeddedAssets, "/index.html"));
    EXPECT_FALSE(find_asset(kEmbeddedAssets, "/INDEX.html"));
    EXPECT_FALSE(find_asset(kEmbeddedAssets, "index.html"));
    EXPECT_FALSE(find_asset(kEmbeddedAssets, "/index.html/"));
    EXPECT_FALSE(find_asset(kEmbeddedAssets, ""));
}

TEST(AssetTable, ScriptHashesAreTheDigestsOfTheServedScriptsInPathOrder) {
    std::vector<std::string> scripts;
    for (const auto& [key, path] : dist_files())
        if (key.ends_with(".js")) scripts.push_back(key);
    // The order ignores case, so /assets/B.js follows /assets/a.js, where plain byte order would
    // put it first. The parameters are copies because they are lowered in place.
    std::sort(scripts.begin(), scripts.end(), [](std::string a, std::string b) {
        for (auto* s : {&a, &b})
            for (auto& c : *s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return a < b;
    });
    const auto records = script_hash_records(kEmbeddedAssets, "/index.html");
    ASSERT_EQ(records.size(), scripts.size());
    for (size_t i = 0; i < scripts.size(); ++i) {
        const auto body = find_asset(kEmbeddedAssets, scripts[i]);
        unsigned char digest[32];
        unsigned int len = 0;
        EVP_Digest(body->data(), body->size(), digest, &len, EVP_sha256(), nullptr);
        unsigned char b64[64];
        // 32 digest bytes become 44 base64 characters, and n leaves out the NUL written after
        // them. With the 8 characters in front and the closing quote, a record has 8 + 44 + 1 =
        // 53.
        const int n = EVP_EncodeBlock(b64, digest, 32);
        EXPECT_EQ(records[i].kind, HashKind::Script);
        EXPECT_EQ(records[i].text, "'sha256-" + std::string(reinterpret_cast<char*>(b64), size_t(n)) + "'");
        EXPECT_EQ(records[i].text.size(), 53u);
    }
}

TEST(AssetTable, BuilderPlacesLargeKeySetsWithoutCollision) {
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i) keys.push_back("/assets/file-" + std::to_string(i * 7919) + ".js");
    const auto table = tools::build_perfect_hash(keys);
    std::vector<Displacement> disps;
    for (auto [d1, d2] : table.displacements) disps.push_back({d1, d2});
    EXPECT_EQ(disps.size(), 400u);
    std::set<size_t> seen;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto slot = asset_slot(disps, keys.size(), table.hash_key, keys[i]);
        ASSERT_TRUE(slot);
        // slots leads from a slot back to the index of its key, so this is a round trip from key i
        // to i. The set then shows 2000 different slots for 2000 keys.
        EXPECT_EQ(table.slots[*slot], i);
        seen.insert(*slot);
    }
    EXPECT_EQ(seen.size(), keys.size());
    // An empty table answers with no slot, as there is no bucket count to take a remainder by.
    EXPECT_FALSE(asset_slot({}, 0, table.hash_key, keys[0]));
}

TEST(AssetRequest, PathsResolveToKeys) {
    struct Case {
        const char* path;
        const char* key;
    };
    // Escapes are decoded to bytes and the result is read as UTF-8: %FF alone is not valid there
    // and becomes the three bytes of U+FFFD, while %zz is no escape and stays as written.
    for (const Case c : {
             Case{"/", "/index.html"},
             Case{"", "/index.html"},
             Case{"/index.html?x=1#top", "/index.html"},
             Case{"/assets/basic/title%2Dbar.svg", "/assets/basic/title-bar.svg"},
             Case{"/assets/basic/", "/assets/basic"},
             Case{"/images\\logo-ov.svg", "/images/logo-ov.svg"},
             Case{"/a%zzb", "/a%zzb"},
             Case{"/%E4%B8%AD", "/中"},
             Case{"/%FF", "/\xEF\xBF\xBD"},
         }) {
        EXPECT_EQ(host::asset_key_for_path(c.path), c.key) << c.path;
    }
}

TEST(AssetRequest, ServesFilesFallbacksAndTypes) {
    const auto index = host::resolve_asset_request(kEmbeddedAssets, "/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.content_type, "text/html");
    const auto route = host::resolve_asset_request(kEmbeddedAssets, "/component-manager");
    EXPECT_EQ(route.body, index.body);
    // tried holds the keys looked up without success before the fallback to the index page; a
    // direct hit leaves it empty, as the empty-file test checks.
    EXPECT_EQ(route.tried.size(), 3u);
    const auto icon = host::resolve_asset_request(kEmbeddedAssets, "/assets/basic/title%2Dbar.svg?v=2");
    EXPECT_EQ(icon.content_type, "image/svg+xml");
    EXPECT_NE(as_string(icon.body).find("<svg"), std::string::npos);
}

TEST(AssetRequest, ContentTypeBySignatureThenExtension) {
    const std::vector<uint8_t> text{'x'};
    const std::vector<uint8_t> wasm{0, 'a', 's', 'm', 1, 0, 0, 0};
    const std::vector<uint8_t> ttf{0, 1, 0, 0, 0, 0x10};
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    struct Case {
        const char* key;
        const std::vector<uint8_t>* body;
        const char* type;
    };
    // The PNG bytes show both sides of the choice: under /a.bin the signature gives image/png,
    // under /a.svg the extension wins. Where neither tells anything the type is text/html, and the
    // dot in /dir.x/name belongs to the folder, so it starts no extension.
    for (const Case c : {Case{"/a.js", &text, "text/javascript"}, Case{"/a.css", &text, "text/css"},
                         Case{"/a.html", &text, "text/html"}, Case{"/a.svg", &png, "image/svg+xml"},
                         Case{"/a.json", &text, "application/json"}, Case{"/a.ico", &text, "image/vnd.microsoft.icon"},
                         Case{"/a.txt", &text, "text/plain"}, Case{"/a.wasm", &wasm, "application/wasm"},
                         Case{"/a.ttf", &ttf, "application/font-sfnt"}, Case{"/a.bin", &png, "image/png"},
                         Case{"/a.weird", &text, "text/html"}, Case{"/dir.x/name", &text, "text/html"}}) {
        EXPECT_EQ(host::content_type_for(c.key, *c.body), c.type) << c.key;
    }
}

// An entry whose recorded size is not its stream's (a table out of step with
// its blob) gives nothing rather than a cut or padded file.
TEST(AssetTable, AFileIsServedOnlyAtTheSizeItsEntryRecords) {
    const std::string text = "hello, assets";
    std::vector<uint8_t> stream(64);
    size_t len = stream.size();
    // len goes in as the room in stream and comes back as the bytes written, so the entry takes
    // len and not stream.size().
    ASSERT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_TEXT, text.size(),
                                      reinterpret_cast<const uint8_t*>(text.data()), &len, stream.data()));
    const std::string key = "/a.txt";
    const auto table = tools::build_perfect_hash({key});
    std::vector<Displacement> disps;
    for (auto [d1, d2] : table.displacements) disps.push_back({d1, d2});
    for (const auto& [recorded, served] : std::vector<std::pair<size_t, bool>>{
             {text.size(), true}, {text.size() - 1, false}, {text.size() + 1, false}, {0, false}}) {
        const AssetEntry entry{key.data(), key.size(), stream.data(), len, recorded};
        // One key has one slot, so a single entry can stand as the whole array. It merely points
        // at key and stream, which have to outlive the store.
        const AssetStore store{disps, {&entry, 1}, table.hash_key, {}};
        const auto body = find_asset(store, key);
        EXPECT_EQ(bool(body), served) << recorded;
        if (body) EXPECT_EQ(as_string(*body), text);
    }
}

TEST(AssetRequest, EmptyFileIsServedEmpty) {
    uint8_t stream[16];
    size_t len = sizeof stream;
    ASSERT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, 0, nullptr, &len, stream));
    // Even no input makes a stream of one byte. A recorded size of 0 is right for this one,
    // whereas the same 0 over a stream with content is refused.
    EXPECT_EQ(len, 1u);
    const std::vector<std::string> keys{"/index.html", "/assets/empty.css"};
    const auto table = tools::build_perfect_hash(keys);
    std::vector<Displacement> disps;
    for (auto [d1, d2] : table.displacements) disps.push_back({d1, d2});
    std::vector<AssetEntry> entries(keys.size());
    // Entries are laid out by slot, not in the order of keys; a straight copy could put a key
    // where the lookup does not look.
    for (size_t slot = 0; slot < entries.size(); ++slot) {
        const std::string& k = keys[table.slots[slot]];
        entries[slot] = {k.data(), k.size(), stream, len, 0};
    }
    const AssetStore store{disps, entries, table.hash_key, {}};
    const auto r = host::resolve_asset_request(store, "/assets/empty.css");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, "text/css");
    EXPECT_TRUE(r.body.empty());
    EXPECT_TRUE(r.tried.empty());
}

TEST(AssetRequest, MissingIndexIsAServerError) {
    const AssetStore empty{{}, {}, 0, {}};
    const auto r = host::resolve_asset_request(empty, "/nothing?q");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.content_type, "text/plain");
    // The message quotes the path as requested, query included, not the key made from it.
    EXPECT_EQ(as_string(r.body), "asset not found: /nothing?q");
}
