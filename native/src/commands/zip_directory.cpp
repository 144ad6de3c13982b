#include "commands/zip_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/os_error.h"
#include "common/utf8.h"

namespace orvane::commands {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint64_t kEndSize = 22;
constexpr std::uint64_t kLongestComment = 0xffff;
constexpr std::uint64_t kZip64LocatorSize = 20;
constexpr std::uint64_t kZip64EndSize = 56;
constexpr std::uint64_t kEntryHeaderSize = 46;

std::uint64_t little_endian(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

Result<std::vector<unsigned char>> read_at(int fd, std::uint64_t offset, std::uint64_t size) {
    std::vector<unsigned char> bytes(size);
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error_text(errno));
        if (n == 0) return fail("文件在第 " + std::to_string(offset + done) + " 字节处意外结束");
        done += std::uint64_t(n);
    }
    return bytes;
}

struct EndRecord {
    std::uint64_t disk = 0, directory_disk = 0, entries_here = 0, entries = 0, size = 0, offset = 0;
    // Where the directory must end: the first record after it.
    std::uint64_t limit = 0;
};

Result<std::uint64_t> find_end_record(int fd, std::uint64_t file_size) {
    const std::string missing = "找不到ZIP目录结尾记录，文件可能不完整或不是ZIP文件";
    if (file_size < kEndSize) return fail(missing);
    const std::uint64_t tail = std::min(file_size, kEndSize + kLongestComment);
    Result<std::vector<unsigned char>> bytes = read_at(fd, file_size - tail, tail);
    if (!bytes) return fail(bytes.error());
    for (std::uint64_t i = tail - kEndSize + 1; i-- > 0;) {
        const unsigned char* p = bytes->data() + i;
        if (little_endian(p, 4) == kEndSignature && i + kEndSize + little_endian(p + 20, 2) <= tail)
            return file_size - tail + i;
    }
    return fail(missing);
}

// The zip64 end record, when a locator stands right before the classic one.
Result<bool> read_zip64_end(int fd, EndRecord& end, std::uint64_t end_position) {
    if (end_position < kZip64LocatorSize) return false;
    Result<std::vector<unsigned char>> locator = read_at(fd, end_position - kZip64LocatorSize, kZip64LocatorSize);
    if (!locator) return fail(locator.error());
    if (little_endian(locator->data(), 4) != kZip64LocatorSignature) return false;
    const std::uint64_t position = little_endian(locator->data() + 8, 8);
    if (position > end_position - kZip64LocatorSize || end_position - kZip64LocatorSize - position < kZip64EndSize)
        return fail("ZIP64目录结尾记录的位置超出文件范围: " + std::to_string(position));
    Result<std::vector<unsigned char>> record = read_at(fd, position, kZip64EndSize);
    if (!record) return fail(record.error());
    const unsigned char* p = record->data();
    if (little_endian(p, 4) != kZip64EndSignature) return fail("ZIP64目录结尾记录已损坏");
    end.disk = little_endian(p + 16, 4);
    end.directory_disk = little_endian(p + 20, 4);
    end.entries_here = little_endian(p + 24, 8);
    end.entries = little_endian(p + 32, 8);
    end.size = little_endian(p + 40, 8);
    end.offset = little_endian(p + 48, 8);
    end.limit = position;
    return true;
}

Result<EndRecord> read_end_record(int fd, std::uint64_t file_size) {
    Result<std::uint64_t> position = find_end_record(fd, file_size);
    if (!position) return fail(position.error());
    Result<std::vector<unsigned char>> record = read_at(fd, *position, kEndSize);
    if (!record) return fail(record.error());
    const unsigned char* p = record->data();
    EndRecord end{little_endian(p + 4, 2),
                  little_endian(p + 6, 2),
                  little_endian(p + 8, 2),
                  little_endian(p + 10, 2),
                  little_endian(p + 12, 4),
                  little_endian(p + 16, 4),
                  *position};
    Result<bool> zip64 = read_zip64_end(fd, end, *position);
    if (!zip64) return fail(zip64.error());
    return end;
}

// Where the entry's local header is: the directory's 32-bit field, or, when
// that holds all ones, the zip64 extra field's. The zip64 field lists only
// the values whose classic field holds all ones, in a fixed order.
std::uint64_t local_header_offset(const unsigned char* header, const unsigned char* extra, std::uint64_t extra_size) {
    const std::uint64_t offset = little_endian(header + 42, 4);
    if (offset != 0xffffffff) return offset;
    for (std::uint64_t at = 0; at + 4 <= extra_size;) {
        const std::uint64_t id = little_endian(extra + at, 2), size = little_endian(extra + at + 2, 2);
        if (at + 4 + size > extra_size) break;
        if (id == kZip64ExtraId) {
            std::uint64_t field = at + 4;
            if (little_endian(header + 24, 4) == 0xffffffff) field += 8;
            if (little_endian(header + 20, 4) == 0xffffffff) field += 8;
            if (field + 8 <= at + 4 + size) return little_endian(extra + field, 8);
            break;
        }
        at += 4 + size;
    }
    return offset;
}

}  // namespace

Result<ZipDirectory> check_zip_directory(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(os_error_text(errno));
    Result<EndRecord> end = read_end_record(fd, std::uint64_t(st.st_size));
    if (!end) return fail(end.error());
    if (end->disk != 0 || end->directory_disk != 0 || end->entries_here != end->entries)
        return fail("不支持分卷ZIP文件");
    if (end->entries == 0) return ZipDirectory{};
    if (end->size > end->limit || end->offset > end->limit - end->size) {
        return fail("中央目录声明的范围超出文件: 从第 " + std::to_string(end->offset) + " 字节起共 " +
                    std::to_string(end->size) + " 字节，而目录结尾记录在第 " + std::to_string(end->limit) + " 字节处");
    }
    if (end->entries > end->size / kEntryHeaderSize) {
        return fail("中央目录声明有 " + std::to_string(end->entries) + " 个条目，但只有 " + std::to_string(end->size) +
                    " 字节");
    }
    // Read where the reader reads it: right before the end record, which
    // also holds for an archive with data put in front of it; the local
    // headers move by as much as the directory did.
    const std::uint64_t directory_start = end->limit - end->size;
    const std::uint64_t shift = directory_start - end->offset;
    std::uint64_t cursor = directory_start;
    ZipDirectory directory;
    directory.entries.reserve(end->entries);
    std::unordered_map<std::uint64_t, std::uint64_t> entry_at;  // local header position -> entry number
    for (std::uint64_t i = 1; i <= end->entries; ++i) {
        const std::string which = "第 " + std::to_string(i) + " 个条目";
        if (end->limit - cursor < kEntryHeaderSize) return fail("中央目录不完整: " + which + "被截断");
        Result<std::vector<unsigned char>> fixed = read_at(fd, cursor, kEntryHeaderSize);
        if (!fixed) return fail(fixed.error());
        if (little_endian(fixed->data(), 4) != kEntrySignature) return fail("中央目录已损坏: " + which + "的头部无效");
        const std::uint64_t name_size = little_endian(fixed->data() + 28, 2);
        const std::uint64_t extra_size = little_endian(fixed->data() + 30, 2);
        const std::uint64_t length = kEntryHeaderSize + name_size + extra_size + little_endian(fixed->data() + 32, 2);
        if (end->limit - cursor < length) return fail("中央目录不完整: " + which + "被截断");
        Result<std::vector<unsigned char>> header = read_at(fd, cursor, kEntryHeaderSize + name_size + extra_size);
        if (!header) return fail(header.error());
        const unsigned char* p = header->data();
        const std::string name(reinterpret_cast<const char*>(p + kEntryHeaderSize), name_size);
        const std::uint64_t local = local_header_offset(p, p + kEntryHeaderSize + name_size, extra_size) + shift;

        const std::string named = which + " (" + lossy_utf8(name) + ")";
        if (local >= directory_start || directory_start - local < kLocalHeaderSize)
            return fail(named + "的本地头部位置超出数据区: " + std::to_string(local));
        Result<std::vector<unsigned char>> local_header = read_at(fd, local, kLocalHeaderSize);
        if (!local_header) return fail(local_header.error());
        if (little_endian(local_header->data(), 4) != kLocalSignature)
            return fail(named + "指向的本地头部无效: 第 " + std::to_string(local) + " 字节处");
        if (const auto [earlier, fresh] = entry_at.emplace(local, i); !fresh)
            return fail(named + "与第 " + std::to_string(earlier->second) + " 个条目指向同一个本地条目");
        directory.entries.push_back(ZipDirectoryEntry{
            name, std::uint16_t(little_endian(p + 10, 2)), std::uint16_t(little_endian(local_header->data() + 8, 2)),
            std::uint16_t(little_endian(p + 8, 2)), std::uint16_t(little_endian(local_header->data() + 6, 2))});
        cursor += length;
    }
    return directory;
}

}  // namespace orvane::commands
