/*
 * Downloads an update archive, reports progress on the way and accepts the file only when its
 * SHA-256 matches the expected one. fetch_update_archive works through two callbacks given to
 * http_get: the response callback opens the output file and starts the clocks, and the chunk
 * callback writes data and sends throttled progress. Both share the counters, clocks and file that
 * are locals of that call. After the transfer the file is read back from disk and hashed, so the
 * check covers what was stored.
 */
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "commands/auto_update.h"
#include "commands/auto_update_internal.h"
#include "commands/file_io.h"
#include "common/os_error.h"

namespace orvane::commands {
namespace fs = std::filesystem;
using update_detail::say;

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(200);

constexpr HttpErrorTexts kDownloadTexts{
    .client = "创建HTTP客户端失败: ",
    .request = "下载请求失败: ",
    .status = "下载失败: ",
    .body = "下载数据块失败: ",
};

// The double that prints as the float's shortest round-trip digits, so the
// JSON writer shows 33.333332 rather than the float's exact binary value.
double shortest_float(float value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    *end = '\0';
    return std::strtod(digits, nullptr);
}

// Each byte gives two digits, high half first: 0xaf becomes af, and the 32 digest bytes become 64
// characters.
std::string sha256_hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xf];
    }
    return out;
}

// Changes ASCII letters only, whatever the locale, so AF09 and af09 compare equal as hashes.
std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

// Owns one descriptor and cannot be copied, since two owners would close the same number twice.
// create must succeed before write_all is called; a create that fails after opening leaves the
// closing to the destructor.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Unbuffered, so a second reader sees every byte written.
    std::optional<std::string> create(const fs::path& path) {
        // without blocking: a FIFO nobody reads must not hold the lane slot; a link put in its
        // place after the target was judged is not followed
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
        if (fd_ < 0) return "创建目标文件失败: " + os_error_text(errno);
        // a device would take the body and then be read back without end
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            return "创建目标文件失败: " + std::string(kNotRegularFileText) + update_detail::text_of(path);
        return std::nullopt;
    }

    // One write may take only part of the data: if 5000 of 8192 bytes are stored, the loop goes on
    // with the remaining 3192.
    std::optional<std::string> write_all(std::span<const char> data) {
        while (!data.empty()) {
            const ssize_t n = ::write(fd_, data.data(), data.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return "写入文件失败: " + os_error_text(errno);
            data = data.subspan(size_t(n));
        }
        return std::nullopt;
    }

private:
    int fd_ = -1;
};

}  // namespace

// ordered_json keeps the keys in the order set here, and error is present as null when there is
// none.
nlohmann::ordered_json to_json(const DownloadProgress& p) {
    nlohmann::ordered_json j;
    j["downloaded"] = p.downloaded;
    j["total"] = p.total;
    j["percentage"] = shortest_float(p.percentage);
    j["speed"] = shortest_float(p.speed);
    j["status"] = p.status;
    j["error"] = p.error ? nlohmann::ordered_json(*p.error) : nlohmann::ordered_json(nullptr);
    return j;
}

// Loads the whole file into memory before hashing. An unreadable file is an Error, while a
// mismatch is a successful result holding false, so callers must test both.
Result<bool> verify_file_hash(const fs::path& path, const std::string& expected) {
    auto content = update_detail::read_whole_file(path, "打开文件进行哈希验证失败: ", "读取文件进行哈希验证失败: ");
    if (!content) return Error{content.error()};
    const std::string computed = sha256_hex(*content);
    say("计算的哈希: " + computed);
    say("期望的哈希: " + expected);
    return lower(computed) == lower(expected);
}

Result<bool> fetch_update_archive(const std::string& download_url, const fs::path& target_path,
                                  const std::optional<std::string>& expected_hash, const ProgressSink& emit,
                                  const DownloadOptions& options) {
    // Checked before any request, so without a hash nothing is fetched or created.
    if (!expected_hash || expected_hash->empty()) return fail("缺少更新文件的期望哈希，已拒绝下载");
    say("开始下载更新文件: " + download_url);

    using Clock = std::chrono::steady_clock;
    OutputFile file;
    uint64_t downloaded = 0;
    uint64_t total = 0;
    Clock::time_point started{};
    Clock::time_point last_event{};

    HttpHandlers handlers;
    handlers.on_response = [&](uint64_t declared) -> std::optional<std::string> {
        total = declared;
        say("文件大小: " + std::to_string(total) + " bytes");
        emit({0, total, 0.0f, 0.0f, "downloading", std::nullopt});
        std::error_code ec;
        if (const fs::path parent = target_path.parent_path(); !parent.empty()) {
            fs::create_directories(parent, ec);
            if (ec) return "创建目标目录失败: " + os_error_text(ec);
        }
        if (auto failure = file.create(target_path)) return failure;
        // Timing begins once the file is open, which keeps folder and file creation out of the
        // measured speed.
        started = last_event = options.now();
        return std::nullopt;
    };
    handlers.on_chunk = [&](std::span<const char> chunk) -> std::optional<std::string> {
        if (auto failure = file.write_all(chunk)) return failure;
        downloaded += chunk.size();
        const Clock::time_point now = options.now();
        // The chunk is already written and counted at this point; only its report is dropped. A
        // chunk 150 ms after the last event stays silent, one at 200 ms is reported.
        if (std::chrono::duration_cast<std::chrono::milliseconds>(now - last_event) < kProgressInterval) {
            return std::nullopt;
        }
        const float seconds = std::chrono::duration<float>(now - started).count();
        const float speed = seconds > 0 ? float(downloaded) / seconds : 0.0f;
        // A total of 0 gives 0 percent instead of a division by zero. For 524288 of 2097152 bytes
        // after 2 seconds this is 25, and the speed of 262144 bytes per second is logged as 256.00
        // KB/s.
        const float percentage = total ? float(downloaded) / float(total) * 100.0f : 0.0f;
        emit({downloaded, total, percentage, speed, "downloading", std::nullopt});
        last_event = now;
        char line[160];
        std::snprintf(line, sizeof line, "下载进度: %.1f%% (%llu/%llu) 速度: %.2f KB/s", double(percentage),
                      static_cast<unsigned long long>(downloaded), static_cast<unsigned long long>(total),
                      double(speed * (1.0f / 1024.0f)));
        say(line);
        return std::nullopt;
    };

    if (Status fetched = http_get(download_url, options.http, kDownloadTexts, handlers); !fetched) {
        return Error{fetched.error()};
    }

    // Marks the end of the transfer, not of the check: an error event still follows when the hash
    // differs.
    emit({downloaded, total, 100.0f, 0.0f, "completed", std::nullopt});
    say("下载完成: " + std::to_string(downloaded) + " bytes");

    say("验证文件哈希...");
    Result<bool> matches = verify_file_hash(target_path, *expected_hash);
    if (!matches) return matches;
    // The rejected file is removed so that it does not stay behind as a finished download; a
    // failed removal does not change the error returned.
    if (!*matches) {
        std::error_code ignored;
        fs::remove(target_path, ignored);
        emit({downloaded, total, 100.0f, 0.0f, "error", "文件哈希验证失败"});
        return fail("文件哈希验证失败，可能文件已损坏");
    }
    say("文件哈希验证通过");
    return true;
}

}  // namespace orvane::commands
