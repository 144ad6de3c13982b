/*
 * Records a folder tree and later answers whether an entry still matches that record. The walk
 * hashes each regular file through read_through, which can also copy the bytes to a second
 * descriptor as it goes. Both checks look up the same map, so callers must pass paths relative to
 * the recorded folder: is_as_unpacked compares stat facts without reading, holds_as_unpacked the
 * size and digest of content already read.
 */
#include "commands/unpacked_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "commands/file_io.h"
#include "commands/update_folders.h"
#include "common/os_error.h"
#include "common/unique_fd.h"

namespace orvane::commands {
namespace fs = std::filesystem;

Result<ReadThrough> read_through(int in, int out) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) return fail(os_error_text(ENOMEM));
    ReadThrough read;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        // A signal interrupted the read before it took any data, so the same read is simply tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error_text(errno));
        if (n == 0) break;
        if (out >= 0 && !write_all(out, std::string_view(buffer, size_t(n)))) return fail(os_error_text(errno));
        EVP_DigestUpdate(hash.get(), buffer, size_t(n));
        read.size += n;
    }
    EVP_DigestFinal_ex(hash.get(), read.digest.data(), nullptr);
    return read;
}

Result<UnpackedFiles> UnpackedFiles::record(const fs::path& folder) {
    UnpackedFiles files;
    const auto add = [&files](const fs::path& entry, const fs::path& relative) -> Status {
        struct stat st {};
        if (::lstat(entry.c_str(), &st) != 0) return fail("读取目录项失败: " + os_error_text(errno));
        UnpackedEntry& unpacked = files.entries_[relative] = {mode_t(st.st_mode & S_IFMT)};
        if (!S_ISREG(st.st_mode)) return nullptr;
        // The path may have changed since lstat: O_NOFOLLOW refuses a link put there, and
        // O_NONBLOCK keeps a FIFO from stalling the open.
        const UniqueFd in(::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        const Result<ReadThrough> read = in.valid() ? read_through(in.get(), -1) : fail(os_error_text(errno));
        if (!read) return fail("读取文件内容失败: " + read.error());
        unpacked.size = read->size;
        unpacked.digest = read->digest;
        return nullptr;
    };
    if (Status added = add(folder, "."); !added) return Error{added.error()};
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(folder);
        // Matches the mark directly in the folder only; a file of that name deeper down, such as
        // a/.update-download, is recorded.
        if (relative == kUpdateFolderMark) continue;
        if (Status added = add(it->path(), relative); !added) return Error{added.error()};
    }
    // An error ends the loop just as the last entry does, so a walk cut short is told apart here.
    if (ec) return fail("读取更新目录失败: " + os_error_text(ec));
    return files;
}

bool UnpackedFiles::is_as_unpacked(const fs::path& relative, const struct stat& now) const {
    const auto found = entries_.find(relative);
    return found != entries_.end() && found->second.type == mode_t(now.st_mode & S_IFMT) &&
           (!S_ISREG(now.st_mode) || found->second.size == now.st_size);
}

bool UnpackedFiles::holds_as_unpacked(const fs::path& relative, const ReadThrough& read) const {
    const auto found = entries_.find(relative);
    return found != entries_.end() && S_ISREG(found->second.type) && found->second.size == read.size &&
           found->second.digest == read.digest;
}

}  // namespace orvane::commands
