/*
 * Walks bytes one sequence at a time through a shared step that reports either a valid length or
 * the number of bytes to skip. Validation stops at the first failure, while the lossy conversion
 * puts a replacement there and resumes after the skipped bytes.
 */
#include "common/utf8.h"

namespace orvane {
namespace {

// Length of the valid sequence starting at `i`, or 0 when none starts there;
// then `bad` holds the length of the maximal invalid prefix.
size_t sequence_length(std::string_view s, size_t i, size_t& bad) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    bad = 1;
    if (b0 < 0x80) return 1;
    size_t extra;
    // These bounds hold for the second byte only: E0 and F0 raise the floor against overlong
    // forms, ED lowers the ceiling against surrogates, and F4 against values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k <= extra; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char b = byte(i + k);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
        // E2 82 41 fails at the third byte with `bad` at 2: one U+FFFD replaces E2 82, and 41 is
        // read afresh.
        bad = k + 1;
    }
    return extra + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t bad;
        const size_t n = sequence_length(text, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t bad;
        const size_t n = sequence_length(bytes, i, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i += bad;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace orvane
