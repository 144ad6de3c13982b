/*
 * Lays out a zip archive in a string, going through the entries once. Each entry's local header
 * and body are appended to the output while its central header collects in a second string, which
 * follows the last body and is closed by the end record. Both headers come from one lambda, so
 * they agree until a test patches one. Sizes and offsets are 32-bit and counts 16-bit, so archives
 * must stay within those limits.
 */
#pragma once

#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <string>
#include <vector>

// Builds small zip archives in memory, with the entry details the
// extraction tests need to control.
struct ZipEntry {
    std::string name;
    std::string data;
    std::uint16_t method = 8;  // 0 stored, 8 deflate, 12 bzip2, 93 zstd
    bool utf8_name = true;
    // Sets the flag and puts 12 filler bytes before the body; the content itself is not encrypted.
    bool encrypted = false;
    bool wrong_crc = false;
    // The content is `data` this many times over, compressed piece by piece,
    // so that a large entry costs no memory of its size here.
    std::uint32_t repeat = 1;
};

namespace zip_fixture {

inline void put16(std::string& out, std::uint16_t v) {
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}

// Low half first, so 0x04034b50 comes out as the bytes `PK\x03\x04`.
inline void put32(std::string& out, std::uint32_t v) {
    put16(out, std::uint16_t(v & 0xffff));
    put16(out, std::uint16_t(v >> 16));
}

inline std::string deflate_repeated(const std::string& data, std::uint32_t repeat) {
    z_stream z{};
    // Negative window bits give raw deflate without the zlib header and trailer, as zip requires.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    std::string chunk(deflateBound(&z, data.size()) + 64, '\0');
    for (std::uint32_t i = 0; i < repeat; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = uInt(data.size());
        // One stream spans all the copies and only the last ends it, so `repeat` must be at least
        // 1.
        const int flush = i + 1 == repeat ? Z_FINISH : Z_NO_FLUSH;
        // A full chunk may mean more output is waiting, so the loop runs until some room is left.
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk.data());
            z.avail_out = uInt(chunk.size());
            deflate(&z, flush);
            out.append(chunk.data(), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

inline std::string compress(const std::string& piece, std::uint16_t method, std::uint32_t repeat) {
    if (method == 8) return deflate_repeated(piece, repeat);
    std::string data;
    // Methods other than deflate join all copies in memory first, so large repeats belong with
    // method 8.
    for (std::uint32_t i = 0; i < repeat; ++i) data += piece;
    if (method == 12) {
        // Room for bzip2's worst case: one percent over the input plus 600 bytes.
        std::string out(data.size() + data.size() / 100 + 600, '\0');
        unsigned size = unsigned(out.size());
        BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()), unsigned(data.size()), 9, 0, 0);
        out.resize(size);
        return out;
    }
    if (method == 93) {
        std::string out(ZSTD_compressBound(data.size()), '\0');
        out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
        return out;
    }
    return data;
}

}  // namespace zip_fixture

inline std::string make_zip(const std::vector<ZipEntry>& entries) {
    using namespace zip_fixture;
    std::string out, central;
    for (const ZipEntry& e : entries) {
        const std::uint32_t offset = std::uint32_t(out.size());
        uLong running = 0;
        // Carrying the checksum from copy to copy gives the value for the joined content without
        // building it.
        for (std::uint32_t i = 0; i < e.repeat; ++i)
            running = crc32(running, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size()));
        std::uint32_t crc = std::uint32_t(running);
        if (e.wrong_crc) crc ^= 0x1;
        std::string body = compress(e.data, e.method, e.repeat);
        // Inserted before the headers are written, so the compressed size includes these bytes.
        if (e.encrypted) body.insert(0, std::string(12, '\x5a'));
        const std::uint16_t flags = std::uint16_t((e.utf8_name ? 0x800 : 0) | (e.encrypted ? 0x1 : 0));
        const bool folder = !e.name.empty() && e.name.back() == '/';
        auto header = [&](std::string& h, bool is_central) {
            put32(h, is_central ? 0x02014b50 : 0x04034b50);
            if (is_central) put16(h, 63);
            put16(h, 63);
            put16(h, flags);
            put16(h, e.method);
            put16(h, 0);
            // The DOS date 0x21 is month 1 (1 << 5) plus day 1 of year 0, that is 1 January 1980.
            put16(h, 0x21);
            put32(h, crc);
            put32(h, std::uint32_t(body.size()));
            put32(h, std::uint32_t(e.data.size() * e.repeat));
            put16(h, std::uint16_t(e.name.size()));
            put16(h, 0);
            if (is_central) {
                put16(h, 0);
                put16(h, 0);
                put16(h, 0);
                put32(h, folder ? 0x10 : 0x20);
                put32(h, offset);
            }
            h += e.name;
        };
        header(out, false);
        out += body;
        header(central, true);
    }
    const std::uint32_t central_offset = std::uint32_t(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, std::uint16_t(entries.size()));
    put16(out, std::uint16_t(entries.size()));
    put32(out, std::uint32_t(central.size()));
    put32(out, central_offset);
    put16(out, 0);
    return out;
}
