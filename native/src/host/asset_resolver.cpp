/*
 * Maps a request path to an embedded asset and its content type. The path is cut, decoded and
 * normalized into a key, the key and its fallbacks are looked up in turn, and the first hit is
 * typed by its leading bytes and extension. It keeps no state between calls.
 */
#include "host/asset_resolver.h"

#include <array>
#include <cstring>

namespace orvane::host {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A malformed or cut-off escape stays as it stands: "%41" becomes "A", while "%4" and "%zz" are
// left unchanged.
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Invalid UTF-8 sequences become U+FFFD, as a lossy reader does.
std::string utf8_lossy(const std::string& s) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three
            // and 0x07 for four.
            uint32_t cp = c & (0xFF >> (len + 1));
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
            // Rejects overlong forms, surrogates and values past U+10FFFF. The bytes C0 AF decode
            // to 0x2F, below 0x80, so each of the two becomes U+FFFD rather than the pair becoming
            // a slash.
            ok = cp >= (len == 2   ? 0x80u
                        : len == 3 ? 0x800u
                                   : 0x10000u) &&
                 cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

bool starts_with(std::span<const uint8_t> b, std::string_view sig) {
    return b.size() >= sig.size() && std::memcmp(b.data(), sig.data(), sig.size()) == 0;
}

// Binary signatures only; text content falls through to the extension.
const char* sniff(std::span<const uint8_t> b) {
    using namespace std::string_view_literals;
    if (starts_with(b, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
    if (starts_with(b, "\xFF\xD8\xFF"sv)) return "image/jpeg";
    if (starts_with(b, "GIF87a"sv) || starts_with(b, "GIF89a"sv)) return "image/gif";
    // Bytes 4 to 7 hold the RIFF size, so the format name is compared at offset 8, once 12 bytes
    // are known to be there.
    if (b.size() >= 12 && starts_with(b, "RIFF"sv) && std::memcmp(b.data() + 8, "WEBP", 4) == 0) return "image/webp";
    // The sv suffix keeps the zero byte in the signature; as a C string it would be empty and
    // match every body.
    if (starts_with(b, "\0asm"sv)) return "application/wasm";
    if (starts_with(b, "\0\1\0\0\0"sv)) return "application/font-sfnt";
    if (starts_with(b, "OTTO"sv)) return "application/font-sfnt";
    if (starts_with(b, "wOFF"sv)) return "application/font-woff";
    if (starts_with(b, "wOF2"sv)) return "font/woff2";
    if (starts_with(b, "\0\0\1\0"sv)) return "image/vnd.microsoft.icon";
    if (starts_with(b, "%PDF-"sv)) return "application/pdf";
    if (starts_with(b, "PK\3\4"sv)) return "application/zip";
    return nullptr;
}

// A dot in a directory name does not count: "/a.b/c" has no extension, "/a/b.min.js" has "js".
std::string_view extension_of(std::string_view key) {
    const size_t slash = key.rfind('/');
    const size_t dot = key.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return key.substr(dot + 1);
}

}  // namespace

// A recognized signature beats every extension but svg, so PNG bytes stored under a .js key are
// served as image/png. Extensions are matched in lower case only, and anything unknown is served
// as HTML.
std::string content_type_for(std::string_view key, std::span<const uint8_t> body) {
    const std::string_view ext = extension_of(key);
    if (ext == "svg") return "image/svg+xml";
    if (const char* sniffed = sniff(body)) return sniffed;
    if (ext == "js") return "text/javascript";
    if (ext == "css") return "text/css";
    if (ext == "html") return "text/html";
    if (ext == "json") return "application/json";
    if (ext == "ico") return "image/vnd.microsoft.icon";
    if (ext == "txt") return "text/plain";
    return "text/html";
}

// The query is cut before decoding, so an escaped "%3F" stays part of the name. Backslashes
// separate parts as slashes do, and empty and "." parts vanish: "/a//./b%5Cc.js" gives
// "/a/b/c.js".
std::string asset_key_for_path(std::string_view request_path) {
    std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string decoded = utf8_lossy(percent_decode(path));
    if (decoded.empty()) decoded = "index.html";
    else if (decoded.front() == '/') decoded.erase(0, 1);

    std::string key;
    size_t start = 0;
    while (start <= decoded.size()) {
        size_t end = decoded.find_first_of("/\\", start);
        if (end == std::string::npos) end = decoded.size();
        const std::string_view part(decoded.data() + start, end - start);
        if (!part.empty() && part != ".") {
            key += '/';
            key += part;
        }
        start = end + 1;
    }
    // A path of separators alone leaves no parts and means the start page.
    return key.empty() ? "/index.html" : key;
}

// For "/about" the lookups are "/about", "/about.html", "/about/index.html" and "/index.html". The
// last lets a route known only to the page's script load the start page with status 200, so the
// 500 is reached only when "/index.html" itself is absent.
AssetResponse resolve_asset_request(const AssetStore& store, std::string_view request_path) {
    AssetResponse r;
    const std::string key = asset_key_for_path(request_path);
    const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html", "/index.html"};
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0) r.tried.push_back(candidates[i]);
        if (auto body = find_asset(store, candidates[i])) {
            r.body = std::move(*body);
            // Typed by the key that matched, not the one requested: "/about" found as
            // "/about.html" has to count as html.
            r.content_type = content_type_for(candidates[i], r.body);
            return r;
        }
    }
    r.status = 500;
    r.content_type = "text/plain";
    const std::string text = "asset not found: " + std::string(request_path);
    r.body.assign(text.begin(), text.end());
    return r;
}

}  // namespace orvane::host
