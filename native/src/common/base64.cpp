/*
 * Converts between bytes and padded base64 text with OpenSSL's one-shot block functions, sizing
 * each buffer before the call. Decoding checks length and alphabet before OpenSSL sees the text,
 * and the padding counted there trims the output afterwards.
 */
#include "common/base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace orvane {
namespace {

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    // A started group of three bytes takes four characters: 4 bytes give 8. EVP_EncodeBlock also
    // writes a closing zero, which falls on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // OpenSSL's block decoder skips blanks and reads padding loosely: the text is checked first.
    const size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    if (!std::all_of(text.begin(), text.end() - static_cast<std::ptrdiff_t>(padding), in_alphabet)) return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
    if (text.empty()) return bytes;
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    // The decoder counts padding as zero bytes: "TQ==" yields 3, and taking off 2 leaves the
    // single byte "M".
    bytes.resize(static_cast<size_t>(length) - padding);
    return bytes;
}

}  // namespace orvane
