/*
 * Keeps a single text in g_handed for one fetch through an address that cannot be guessed.
 * hand_over_document fills the slot and take_handed_document empties it, both under g_mutex, so
 * they may be called from different threads. A null text marks the slot as empty.
 */
#include "commands/handed_document.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <mutex>

#include "config/app_config.h"

namespace orvane::commands {
namespace {

struct Handed {
    std::string path;
    std::shared_ptr<const std::string> text;
    std::chrono::steady_clock::time_point until;
};

std::mutex g_mutex;
Handed g_handed;

std::optional<std::string> random_token() {
    std::array<unsigned char, 16> bits{};
    // RAND_bytes answers 1 only on success; after anything else the bytes must not become a token.
    if (RAND_bytes(bits.data(), int(bits.size())) != 1) return std::nullopt;
    constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bits) {
        // High half first: the byte 0x3F becomes "3f".
        token += kHex[b >> 4];
        token += kHex[b & 0xF];
    }
    return token;
}

}  // namespace

std::optional<std::string> hand_over_document(std::string&& text) {
    std::optional<std::string> token = random_token();
    std::lock_guard lock(g_mutex);
    // whatever was handed before goes, fetched or not
    g_handed = {};
    // The text has not been moved from yet, but the earlier address is already dead.
    if (!token) return std::nullopt;
    g_handed = {std::string(kHandedDocumentPath) + *token, std::make_shared<const std::string>(std::move(text)),
                std::chrono::steady_clock::now() + kHandedDocumentLifetime};
    return g_handed.path;
}

std::shared_ptr<const std::string> take_handed_document(std::string_view path,
                                                        std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(g_mutex);
    // CRYPTO_memcmp reads the same length from both sides, so the sizes must agree first.
    if (!g_handed.text || path.size() != g_handed.path.size()) return nullptr;
    // compared in a time that tells nothing of how much of the token matched
    if (CRYPTO_memcmp(path.data(), g_handed.path.data(), path.size()) != 0) return nullptr;
    std::shared_ptr<const std::string> text = std::move(g_handed.text);
    // A fetch exactly at `until` is already late, and the slot is emptied either way.
    const bool fresh = now < g_handed.until;
    g_handed = {};
    return fresh ? text : nullptr;
}

}  // namespace orvane::commands
