#include "commands/zip_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/file_io.h"
#include "common/os_error.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string archive_error(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown archive error";
}

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The name's components, or none when the name would leave the target.
std::optional<std::vector<std::string>> safe_components(const std::string& name) {
    if (name.starts_with("/")) return std::nullopt;
    if (name.size() >= 2 && is_drive_letter(name[0]) && name[1] == ':') return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Walks down from the target folder one component at a time, creating
// what is missing and refusing anything that is not a real folder.
class Destination {
public:
    explicit Destination(std::string root) : root_(std::move(root)) {}

    Result<Fd> open_folder(const std::vector<std::string>& parts, size_t count) {
        if (!root_fd_.valid()) {
            std::error_code ec;
            fs::create_directories(root_, ec);
            if (ec) return fail(os_error_text(ec));
            root_fd_ = Fd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!root_fd_.valid()) return fail(os_error_text(errno));
        }
        Fd current(::dup(root_fd_.get()));
        for (size_t i = 0; i < count; ++i) {
            if (::mkdirat(current.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
                return fail(os_error_text(errno));
            }
            Fd next(::openat(current.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.valid()) return fail(os_error_text(errno));
            current = std::move(next);
        }
        return current;
    }

private:
    std::string root_;
    Fd root_fd_;
};

Result<std::string> read_entry_data(archive* a, archive_entry* entry) {
    // The declared size is only a hint: a damaged header may claim anything.
    constexpr la_int64_t kLargestReservation = la_int64_t(1) << 26;
    std::string data;
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
        data.reserve(static_cast<size_t>(std::min(archive_entry_size(entry), kLargestReservation)));
    }
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return data;
        // A CRC-32 mismatch is only a warning to the reader; here it fails.
        if (r != ARCHIVE_OK) return fail(archive_error(a));
        data.append(static_cast<const char*>(block), size);
    }
}

Status write_at(int folder, const std::string& name, std::string_view data) {
    Fd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) return fail(os_error_text(errno));
    if (!write_all(fd.get(), data)) return fail(os_error_text(errno));
    return nullptr;
}

Status extract_entry(archive* a, archive_entry* entry, Destination& destination) {
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = archive_entry_pathname(entry);
    std::string name = utf8 ? utf8 : (raw ? raw : "");
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (archive_entry_is_encrypted(entry)) return fail("读取ZIP条目失败: 条目已加密: " + name);
    const std::optional<std::vector<std::string>> parts = safe_components(name);
    if (!parts) return fail("读取ZIP条目失败: 条目路径超出解压目录: " + name);

    if (!name.empty() && name.back() == '/') {
        Result<Fd> folder = destination.open_folder(*parts, parts->size());
        if (!folder) return fail("创建目录失败: " + folder.error());
        return nullptr;
    }
    if (parts->empty()) return fail("写入文件失败: 条目没有文件名: " + name);
    Result<Fd> parent = destination.open_folder(*parts, parts->size() - 1);
    if (!parent) return fail("创建父目录失败: " + parent.error());
    Result<std::string> data = read_entry_data(a, entry);
    if (!data) return fail("读取文件内容失败: " + data.error());
    if (Status written = write_at(parent->get(), parts->back(), *data); !written) {
        return fail("写入文件失败: " + written.error());
    }
    return nullptr;
}

// The reader turns names into the thread's character set: make it UTF-8
// for the extraction, whatever the process locale is.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
        if (locale_ != nullptr) previous_ = ::uselocale(locale_);
    }
    ~Utf8ThreadLocale() {
        if (locale_ == nullptr) return;
        ::uselocale(previous_);
        ::freelocale(locale_);
    }
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};

}  // namespace

Status extract_zip_archive(const std::string& zip_path, const std::string& extract_to) {
    Fd file(::open(zip_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return fail("打开ZIP文件失败: " + os_error_text(errno));

    const Utf8ThreadLocale utf8;
    ArchivePtr reader(archive_read_new());
    // The seekable reader follows the central directory; the streaming one
    // only ever wins for an archive without entries.
    archive_read_support_format_zip(reader.get());
    // Names without the UTF-8 flag are code page 437, whatever the locale.
    archive_read_set_format_option(reader.get(), "zip", "hdrcharset", "CP437");
    if (archive_read_open_fd(reader.get(), file.get(), 65536) != ARCHIVE_OK) {
        return fail("读取ZIP文件失败: " + archive_error(reader.get()));
    }
    Destination destination(extract_to);
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) return fail("读取ZIP条目失败: " + archive_error(reader.get()));
        if (Status done = extract_entry(reader.get(), entry, destination); !done) return done;
    }
    return nullptr;
}

}  // namespace orvane::commands
