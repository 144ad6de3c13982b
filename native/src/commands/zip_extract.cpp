#include "commands/zip_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commands/file_io.h"
#include "commands/random_name.h"
#include "commands/zip_directory.h"
#include "common/os_error.h"
#include "common/unique_fd.h"
#include "common/utf8.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;

// A block of the archive is read, checked and written while it is still in the
// processor's cache: blocks of 64 KiB extract a large entry faster than blocks
// of 1 MiB did, and the many small files of an export no slower.
constexpr size_t kReadBlockSize = 1 << 16;

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

using Fd = UniqueFd;

std::string archive_error(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown archive error";
}

// Runs one step of an entry and puts the step's words in front of its
// failure, also when memory runs out inside it.
template <class Run>
auto step(std::string_view prefix, Run&& run) -> decltype(run()) {
    try {
        auto done = run();
        if (!done) return fail(std::string(prefix) + done.error());
        return done;
    } catch (const std::bad_alloc&) {
        return fail(std::string(prefix) + "内存不足");
    }
}

// The methods the program reads. The archive reader would unpack more
// (lzma, xz, ppmd among them); those entries are refused before any is read.
constexpr std::uint16_t kReadMethods[] = {0, 8, 12, 93};  // stored, deflate, bzip2, zstd

struct MethodName {
    std::uint16_t method;
    const char* name;
};
constexpr MethodName kRefusedMethodNames[] = {
    {9, "Deflate64"}, {14, "LZMA"}, {95, "XZ"}, {96, "JPEG"}, {97, "WavPack"}, {98, "PPMd"}, {99, "AES"},
};

std::string method_text(std::uint16_t method) {
    std::string text = std::to_string(method);
    for (const MethodName& known : kRefusedMethodNames)
        if (known.method == method) text += std::string(" (") + known.name + ")";
    return text;
}

// Traditional and strong encryption; no password is ever given.
constexpr std::uint16_t kEncryptedFlags = 0x0001 | 0x0040;

// Both headers of every entry must name a method the program reads, and
// neither may call the entry encrypted.
Status check_methods(const ZipDirectory& directory) {
    for (const ZipDirectoryEntry& entry : directory.entries) {
        for (const std::uint16_t method : {entry.method, entry.local_method}) {
            if (std::ranges::find(kReadMethods, method) == std::end(kReadMethods))
                return fail("读取ZIP条目失败: 不支持的压缩方法 " + method_text(method) + ": " + lossy_utf8(entry.name));
        }
        if ((entry.flags | entry.local_flags) & kEncryptedFlags)
            return fail("读取ZIP条目失败: 条目已加密: " + lossy_utf8(entry.name));
    }
    return nullptr;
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

// The folders of the last entry stay open: the next entry, mostly in the
// same or a nearby folder, opens only the components that differ. Each
// component is created when missing and refused when it is not a real
// folder.
class FolderCursor {
public:
    explicit FolderCursor(std::string root) : root_(std::move(root)) {}

    // The descriptor of the folder made of the first `count` parts.
    Result<int> open(const std::vector<std::string>& parts, size_t count) {
        if (!root_fd_.valid()) {
            std::error_code ec;
            Result<UniqueFd> root = open_checked_folder(fs::absolute(root_, ec), true);
            if (!root) return fail(root.error());
            root_fd_ = std::move(root).value();
        }
        size_t kept = 0;
        while (kept < count && kept < names_.size() && names_[kept] == parts[kept]) ++kept;
        names_.resize(kept);
        folders_.resize(kept);
        for (size_t i = kept; i < count; ++i) {
            const int at = i == 0 ? root_fd_.get() : folders_.back().get();
            if (::mkdirat(at, parts[i].c_str(), 0777) != 0 && errno != EEXIST) return fail(os_error_text(errno));
            Fd next(::openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.valid()) return fail(os_error_text(errno));
            names_.push_back(parts[i]);
            folders_.push_back(std::move(next));
        }
        return count == 0 ? root_fd_.get() : folders_.back().get();
    }

private:
    std::string root_;
    Fd root_fd_;
    std::vector<std::string> names_;
    std::vector<Fd> folders_;
};

struct Block {
    const void* data = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int result = ARCHIVE_OK;
};

Block next_block(archive* a) {
    Block block;
    block.result = archive_read_data_block(a, &block.data, &block.size, &block.offset);
    return block;
}

Status write_block(int fd, const Block& block) {
    size_t done = 0;
    while (done < block.size) {
        const ssize_t n = ::pwrite(fd, static_cast<const char*>(block.data) + done, block.size - done,
                                   off_t(block.offset) + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error_text(errno));
        done += size_t(n);
    }
    return nullptr;
}

// The entry's content goes to a hidden file beside the target, block by
// block, and takes the target's name only once the reader has checked the
// whole of it; a failure removes the hidden file and leaves the target as
// it was.
class PartFile {
public:
    explicit PartFile(int folder) : folder_(folder) {}
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile() {
        if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    }

    Status create() {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const std::string name = ".unzip-" + random_alphanumeric(12);
            fd_ = Fd(::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (fd_.valid()) {
                name_ = name;
                return nullptr;
            }
            if (errno != EEXIST) break;
        }
        return fail(os_error_text(errno));
    }

    int fd() const { return fd_.get(); }

    // Replaces a file at `target`, never what a link there points to.
    Status commit(const std::string& target) {
        struct stat st;
        if (::fstatat(folder_, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            return fail(os_error_text(ELOOP));
        if (::close(fd_.release()) != 0) return fail(os_error_text(errno));
        if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return fail(os_error_text(errno));
        name_.clear();
        return nullptr;
    }

private:
    int folder_;
    std::string name_;
    Fd fd_;
};

// The first block is read before anything is created: it is where the
// reader finds that it cannot read the entry at all (an unknown method).
Status extract_file(archive* a, const std::vector<std::string>& parts, FolderCursor& folders) {
    Block block = next_block(a);
    if (block.result == ARCHIVE_FAILED) return fail("读取ZIP条目失败: " + archive_error(a));
    const Result<int> folder = step("创建父目录失败: ", [&] { return folders.open(parts, parts.size() - 1); });
    if (!folder) return fail(folder.error());
    PartFile part(*folder);
    if (Status created = step("写入文件失败: ", [&] { return part.create(); }); !created) return created;
    while (block.result != ARCHIVE_EOF) {
        // A CRC-32 mismatch is only a warning to the reader; here it fails.
        if (block.result != ARCHIVE_OK) return fail("读取文件内容失败: " + archive_error(a));
        if (Status written = step("写入文件失败: ", [&] { return write_block(part.fd(), block); }); !written)
            return written;
        block = next_block(a);
    }
    return step("写入文件失败: ", [&] { return part.commit(parts.back()); });
}

// The entry's name as it is written, "\\" read as "/".
std::string entry_name(archive_entry* entry) {
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = archive_entry_pathname(entry);
    std::string name = utf8 ? utf8 : (raw ? raw : "");
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Runs `visit` on each entry's header in archive order; the first failure ends the walk.
template <class Visit>
Status each_entry(archive* a, Visit&& visit) {
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) return nullptr;
        if (r < ARCHIVE_WARN) return fail("读取ZIP条目失败: " + archive_error(a));
        if (Status done = visit(entry); !done) return done;
    }
}

// What an earlier entry made of a path below the target.
struct Landing {
    std::size_t number;  // of the entry
    bool folder;         // a folder (named, or needed for what lies below it), not a file
    bool named;          // the entry's own path, not just a folder on the way to it
};

// Every entry is judged before any is written: a name that leaves the
// target, a place `judge` refuses, or two names that land on one path (the
// later would silently replace the earlier, or a file would stand where a
// folder is needed) refuse the whole archive.
Status check_entries(archive* a, const EntryJudge& judge) {
    std::unordered_map<std::string, Landing> landing;  // path below the target -> its first entry
    std::size_t number = 0;
    return each_entry(a, [&](archive_entry* entry) -> Status {
        ++number;
        const std::string name = entry_name(entry);
        const std::optional<std::vector<std::string>> parts = safe_components(name);
        if (!parts) return fail("读取ZIP条目失败: 条目路径超出解压目录: " + name);
        if (judge) {
            fs::path below;
            for (const std::string& part : *parts) below /= part;
            if (Status admitted = judge(below); !admitted) return fail("读取ZIP条目失败: " + admitted.error());
        }
        const bool folder_entry = !name.empty() && name.back() == '/';
        std::string path;
        for (std::size_t i = 0; i < parts->size(); ++i) {
            path += "/" + (*parts)[i];
            const bool own = i + 1 == parts->size();
            const Landing here{number, !own || folder_entry, own};
            const auto [earlier, fresh] = landing.emplace(path, here);
            // a folder met again as a folder is shared, unless two entries both name it
            if (fresh || (here.folder && earlier->second.folder && !(own && earlier->second.named))) continue;
            return fail("读取ZIP条目失败: 第 " + std::to_string(number) + " 个条目与第 " +
                        std::to_string(earlier->second.number) + " 个条目解压到同一路径: " + name);
        }
        return nullptr;
    });
}

Status extract_entry(archive* a, archive_entry* entry, FolderCursor& folders) {
    const std::string name = entry_name(entry);
    const std::optional<std::vector<std::string>> parts = safe_components(name);
    if (!parts) return fail("读取ZIP条目失败: 条目路径超出解压目录: " + name);

    if (!name.empty() && name.back() == '/') {
        const Result<int> folder = step("创建目录失败: ", [&] { return folders.open(*parts, parts->size()); });
        if (!folder) return fail(folder.error());
        return nullptr;
    }
    if (parts->empty()) return fail("写入文件失败: 条目没有文件名: " + name);
    return extract_file(a, *parts, folders);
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

// A reader of the archive open at `fd`, from its start.
Result<ArchivePtr> open_reader(int fd) {
    ArchivePtr reader(archive_read_new());
    if (!reader) return fail("读取ZIP文件失败: 内存不足");
    // Only the reader that follows the central directory: the streaming one
    // would take a damaged archive's local headers at their word.
    archive_read_support_format_zip_seekable(reader.get());
    // Names without the UTF-8 flag are code page 437, whatever the locale.
    archive_read_set_format_option(reader.get(), "zip", "hdrcharset", "CP437");
    if (::lseek(fd, 0, SEEK_SET) != 0) return fail("读取ZIP文件失败: " + os_error_text(errno));
    if (archive_read_open_fd(reader.get(), fd, kReadBlockSize) != ARCHIVE_OK)
        return fail("读取ZIP文件失败: " + archive_error(reader.get()));
    return reader;
}

}  // namespace

Status extract_zip_archive(const std::string& zip_path, const std::string& extract_to, const EntryJudge& judge) {
    // Without blocking: a FIFO nobody writes must not hold the thread.
    Fd file(::open(zip_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.valid()) return fail("打开ZIP文件失败: " + os_error_text(errno));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail("打开ZIP文件失败: " + std::string(kNotRegularFileText) + lossy_utf8(zip_path));
    Result<ZipDirectory> directory = check_zip_directory(file.get());
    if (!directory) return fail("读取ZIP文件失败: " + directory.error());
    if (directory->entries.empty()) return nullptr;
    if (Status readable = check_methods(*directory); !readable) return readable;

    const Utf8ThreadLocale utf8;
    {
        // The headers only: the data of the entries is passed over, not read.
        Result<ArchivePtr> checking = open_reader(file.get());
        if (!checking) return fail(checking.error());
        if (Status checked = check_entries(checking->get(), judge); !checked) return checked;
    }
    Result<ArchivePtr> reader = open_reader(file.get());
    if (!reader) return fail(reader.error());
    FolderCursor folders(extract_to);
    return each_entry(reader->get(),
                      [&](archive_entry* entry) { return extract_entry(reader->get(), entry, folders); });
}

}  // namespace orvane::commands
