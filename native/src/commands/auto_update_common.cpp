/*
 * Holds two helpers shared by the update module's sources: a tagged console line written as one
 * unit across threads, and a whole-file read that reports failures under the caller's own
 * prefixes.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "commands/auto_update_internal.h"
#include "commands/file_io.h"
#include "common/os_error.h"

namespace orvane::commands::update_detail {

// One lock covers tag, text and newline, so lines from several threads do not mix; 13 is the tag's
// length with its trailing space.
void say(std::string_view text) {
    static std::mutex console;
    const std::lock_guard lock(console);
    std::fwrite("[AutoUpdate] ", 1, 13, stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Result<std::string> read_whole_file(const std::filesystem::path& path, std::string_view open_failed,
                                    std::string_view read_failed) {
    // without blocking, and only a regular file: a FIFO or a device must not hold the thread
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(std::string(open_failed) + os_error_text(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(std::string(open_failed) + std::string(kNotRegularFileText) + text_of(path));
    }
    std::string content;
    char buffer[1 << 16];
    // Reads to end of file and does not rely on st_size: 100000 bytes may come as 65536 and 34464,
    // then 0 ends the loop.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may set errno itself.
            const int cause = errno;
            ::close(fd);
            return fail(std::string(read_failed) + os_error_text(cause));
        }
        if (n == 0) break;
        content.append(buffer, size_t(n));
    }
    ::close(fd);
    return content;
}

}  // namespace orvane::commands::update_detail
