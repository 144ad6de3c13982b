/*
 * Gives the page read access to files: facts about a path, whole contents, and reading in steps.
 * Commands that take a path send it through scoped_path and work on the resolved path it returns.
 * open and read_text_file_lines store what they opened in the shared ResourceTable and reply with
 * a number; later calls find it by that number, with no new scope check. An entry stays until the
 * page calls close. The commands run on workers, so the table locks its mutex for each access.
 */
#include "host/fs_plugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <variant>

#include "commands/file_io.h"
#include "common/os_error.h"
#include "host/file_scope.h"

namespace orvane::host {
namespace {

// Owns the descriptor and closes it when the last shared_ptr goes. Copying is barred because two
// owners would close the same number twice, the second time perhaps after the system had given it
// to another file.
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(fd); }
    const int fd;
};

// The stream keeps its buffer and position between calls, so each call for a line goes on where
// the last one ended.
struct LineReader {
    std::ifstream in;
};

using Resource = std::variant<std::shared_ptr<OpenFile>, std::shared_ptr<LineReader>>;

// Resources the page holds by number between calls.
class ResourceTable {
public:
    static ResourceTable& shared() {
        static ResourceTable table;
        return table;
    }
    long long add(Resource r) {
        std::lock_guard lock(mutex_);
        // Numbers start at 1 and are not handed out again, so a closed number is refused instead
        // of leading to a newer resource.
        const long long rid = next_++;
        items_.emplace(rid, std::move(r));
        return rid;
    }
    template <class T>
    std::shared_ptr<T> get(long long rid) {
        std::lock_guard lock(mutex_);
        const auto it = items_.find(rid);
        if (it == items_.end()) return nullptr;
        const auto* p = std::get_if<std::shared_ptr<T>>(&it->second);
        // The caller gets a share of its own, taken under the lock. If another worker closes the
        // number during a read, only the table's share is dropped, and the descriptor stays open
        // until the read is done. A number of the other kind gives null, just like an unknown one.
        return p ? *p : nullptr;
    }
    bool close(long long rid) {
        std::lock_guard lock(mutex_);
        // False when nothing had this number, as on a second close.
        return items_.erase(rid) > 0;
    }

private:
    std::mutex mutex_;
    std::map<long long, Resource> items_;
    long long next_ = 1;
};

Error bad_resource(long long rid) { return fail("BadResource: no resource with the id " + std::to_string(rid)); }

// The page's path, tested against the scope of the call.
Result<std::filesystem::path> scoped_path(const PluginRequest& r) {
    auto path = text_arg(r, "path");
    if (!path) return fail(path.error());
    auto base = base_dir_option(r);
    if (!base) return fail(base.error());
    return path_in_scope(r.scopes, path.value(), base.value());
}

// Widened before the multiplication; the part below a millisecond is cut. 12 s and 345678901 ns
// give 12000 + 345 = 12345.
nlohmann::json millis(const timespec& t) { return nlohmann::json(int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000); }

nlohmann::json file_info(const struct stat& st) {
    // readonly looks at the mode bits alone, not at what this process may do: 0444 & 0222 is 0, so
    // true; 0644 & 0222 is 0200, so false. birthtime is null because struct stat has no creation
    // time.
    return {
        {"isFile", S_ISREG(st.st_mode)},  {"isDirectory", S_ISDIR(st.st_mode)},   {"isSymlink", S_ISLNK(st.st_mode)},
        {"size", uint64_t(st.st_size)},   {"mtime", millis(st.st_mtim)},          {"atime", millis(st.st_atim)},
        {"birthtime", nullptr},           {"readonly", (st.st_mode & 0222) == 0}, {"fileAttributes", nullptr},
        {"dev", uint64_t(st.st_dev)},     {"ino", uint64_t(st.st_ino)},           {"mode", uint32_t(st.st_mode)},
        {"nlink", uint64_t(st.st_nlink)}, {"uid", uint32_t(st.st_uid)},           {"gid", uint32_t(st.st_gid)},
        {"rdev", uint64_t(st.st_rdev)},   {"blksize", uint64_t(st.st_blksize)},   {"blocks", uint64_t(st.st_blocks)}};
}

// The code is a parameter because the string work here could change errno before it was read.
Error failed(std::string_view what, const std::filesystem::path& p, int code) {
    return fail("failed to " + std::string(what) + " " + p.string() + ": " + os_error_text(code));
}

// Reads go through the commands' own: a FIFO or a device in the scope is refused unwaited, a
// file is read up to the same bound.
Result<std::string> whole_file(const std::filesystem::path& p) {
    auto content = commands::read_whole_file(p);
    if (!content) return fail("failed to read file at path: " + p.string() + ": " + content.error());
    return content;
}

// The caller owns the descriptor in the result and must close it; both callers hand it to an
// OpenFile.
Result<int> open_for_reading(const std::filesystem::path& p) {
    auto fd = commands::open_regular_for_reading(p);
    if (!fd) return fail("failed to open file at path: " + p.string() + ": " + fd.error());
    return fd;
}

Result<nlohmann::json> exists(const PluginRequest& r) {
    auto p = scoped_path(r);
    if (!p) return fail(p.error());
    std::error_code ec;
    // With ec passed, a failed look-up gives false instead of throwing, so false can also mean
    // that the path could not be examined.
    return nlohmann::json(std::filesystem::exists(p.value(), ec));
}

Result<nlohmann::json> read_dir(const PluginRequest& r) {
    auto p = scoped_path(r);
    if (!p) return fail(p.error());
    std::error_code ec;
    std::filesystem::directory_iterator it(p.value(), ec);
    if (ec) return failed("read directory at path:", p.value(), ec.value());
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& entry : it) {
        std::error_code e;
        // The first two flags follow a link and isSymlink does not, so a link to a folder has both
        // isDirectory and isSymlink true. An error on one entry leaves its flags false and the
        // listing goes on.
        entries.push_back({{"name", entry.path().filename().string()},
                           {"isDirectory", entry.is_directory(e)},
                           {"isFile", entry.is_regular_file(e)},
                           {"isSymlink", entry.is_symlink(e)}});
    }
    return entries;
}

Result<nlohmann::json> read_text_file(const PluginRequest& r) {
    auto p = scoped_path(r);
    if (!p) return fail(p.error());
    auto text = whole_file(p.value());
    if (!text) return fail(text.error());
    return nlohmann::json(std::move(text.value()));
}

Result<nlohmann::json> read_file(const PluginRequest& r) {
    auto p = scoped_path(r);
    if (!p) return fail(p.error());
    auto bytes = whole_file(p.value());
    if (!bytes) return fail(bytes.error());
    nlohmann::json out = nlohmann::json::array();
    // Where char is signed, byte 0xFF would go out as -1 without the cast; with it the page gets
    // 255.
    for (const char c : bytes.value()) out.push_back(uint8_t(c));
    return out;
}

// The system call is a template argument, so each instance keeps the plain handler signature the
// command table needs.
template <int (*StatFn)(const char*, struct stat*)>
Result<nlohmann::json> stat_path(const PluginRequest& r) {
    auto p = scoped_path(r);
    if (!p) return fail(p.error());
    struct stat st {};
    if (StatFn(p.value().c_str(), &st) != 0) return failed("get information of path:", p.value(), errno);
    return file_info(st);
}

Result<std::shared_ptr<OpenFile>> open_file_arg(const PluginRequest& r) {
    auto rid = integer_arg(r, "rid");
    if (!rid) return fail(rid.error());
    auto file = ResourceTable::shared().get<OpenFile>(rid.value());
    if (!file) return bad_resource(rid.value());
    return file;
}

Result<nlohmann::json> open(const PluginRequest& r) {
    // Any of these flags set to true is refused before the path is looked at, since the file is
    // opened for reading only. A flag that is false or absent passes.
    if (const auto it = r.args.find("options"); it != r.args.end() && it->is_object())
        for (const char* flag : {"write", "append", "truncate", "create", "createNew"})
            if (it->value(flag, false)) return fail(std::string("opening a file with \"") + flag + "\" is not granted");
    auto p = scoped_path(r);
    if (!p) return fail(p.error());
    auto fd = open_for_reading(p.value());
    if (!fd) return fail(fd.error());
    return nlohmann::json(ResourceTable::shared().add(std::make_shared<OpenFile>(fd.value())));
}

Result<nlohmann::json> read(const PluginRequest& r) {
    auto file = open_file_arg(r);
    if (!file) return fail(file.error());
    auto len = integer_arg(r, "len");
    if (!len) return fail(len.error());
    // Must come before the conversion to size_t, where -1 would become a huge buffer size.
    if (len.value() < 0) return fail("invalid length: " + std::to_string(len.value()));
    std::vector<uint8_t> buf(size_t(len.value()));
    const ssize_t n = ::read(file.value()->fd, buf.data(), buf.size());
    if (n < 0) return fail(os_error_text(errno));
    // Fewer bytes than asked for is no error: asking for 10 with 4 left replies with 4 numbers,
    // and at the end of the file with an empty array.
    buf.resize(size_t(n));
    return nlohmann::json(buf);
}

Result<nlohmann::json> seek(const PluginRequest& r) {
    auto file = open_file_arg(r);
    if (!file) return fail(file.error());
    auto offset = integer_arg(r, "offset");
    if (!offset) return fail(offset.error());
    auto whence = integer_arg(r, "whence");
    if (!whence) return fail(whence.error());
    constexpr std::array<int, 3> kWhence{SEEK_SET, SEEK_CUR, SEEK_END};
    // The page's mode is an index into kWhence, so this check keeps it within the array. Mode 2
    // with offset -10 moves to ten bytes before the end.
    if (whence.value() < 0 || whence.value() > 2) return fail("invalid seek mode: " + std::to_string(whence.value()));
    const off_t at = ::lseek(file.value()->fd, off_t(offset.value()), kWhence[size_t(whence.value())]);
    if (at < 0) return fail(os_error_text(errno));
    return nlohmann::json(int64_t(at));
}

Result<nlohmann::json> fstat(const PluginRequest& r) {
    auto file = open_file_arg(r);
    if (!file) return fail(file.error());
    struct stat st {};
    // Asks about the open file itself, so the answer holds even if its path has since been renamed
    // or replaced.
    if (::fstat(file.value()->fd, &st) != 0) return fail(os_error_text(errno));
    return file_info(st);
}

Result<nlohmann::json> read_text_file_lines(const PluginRequest& r) {
    auto p = scoped_path(r);
    if (!p) return fail(p.error());
    auto fd = open_for_reading(p.value());
    if (!fd) return fail(fd.error());
    // The stream opens the very file already checked, through its descriptor.
    const OpenFile checked(fd.value());
    auto reader = std::make_shared<LineReader>();
    // Opening the /proc entry gives the stream a descriptor of its own, so checked can close the
    // first one on return.
    reader->in.open("/proc/self/fd/" + std::to_string(checked.fd), std::ios::binary);
    if (!reader->in) return failed("open file at path:", p.value(), errno);
    return nlohmann::json(ResourceTable::shared().add(std::move(reader)));
}

// The next line without its line break, or null at the end.
Result<nlohmann::json> read_text_file_lines_next(const PluginRequest& r) {
    auto rid = integer_arg(r, "rid");
    if (!rid) return fail(rid.error());
    auto reader = ResourceTable::shared().get<LineReader>(rid.value());
    if (!reader) return bad_resource(rid.value());
    std::string line;
    // An empty line gives "" and only the end, or a failed read, gives null. A last line with no
    // line break is still returned.
    if (!std::getline(reader->in, line)) return nlohmann::json(nullptr);
    // getline takes off only the '\n', so a line from a CRLF file arrives as "abc\r" and loses its
    // '\r' here.
    if (line.ends_with('\r')) line.pop_back();
    return nlohmann::json(std::move(line));
}

Result<nlohmann::json> close_resource(const PluginRequest& r) {
    auto rid = integer_arg(r, "rid");
    if (!rid) return fail(rid.error());
    // Serves open files and line readers alike. A call still using the resource keeps it alive
    // until it returns.
    if (!ResourceTable::shared().close(rid.value())) return bad_resource(rid.value());
    return nlohmann::json(nullptr);
}

// Disk access can block, so none of these runs on the main thread, where it would hold up the
// window.
constexpr std::array<PluginCommand, 12> kFsCommands{{
    {"exists", RunOn::Worker, exists},
    {"fstat", RunOn::Worker, fstat},
    {"lstat", RunOn::Worker, stat_path<::lstat>},
    {"open", RunOn::Worker, open},
    {"read", RunOn::Worker, read},
    {"read_dir", RunOn::Worker, read_dir},
    {"read_file", RunOn::Worker, read_file},
    {"read_text_file", RunOn::Worker, read_text_file},
    {"read_text_file_lines", RunOn::Worker, read_text_file_lines},
    {"read_text_file_lines_next", RunOn::Worker, read_text_file_lines_next},
    {"seek", RunOn::Worker, seek},
    {"stat", RunOn::Worker, stat_path<::stat>},
}};

constexpr std::array<PluginCommand, 1> kResourceCommands{{{"close", RunOn::Worker, close_resource}}};

}  // namespace

// The spans view arrays that live as long as the program, so callers may keep them.
std::span<const PluginCommand> fs_plugin_commands() { return kFsCommands; }
std::span<const PluginCommand> resources_group_commands() { return kResourceCommands; }

}  // namespace orvane::host
