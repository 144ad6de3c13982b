#include "commands/write_grants.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <system_error>

#include "commands/file_io.h"
#include "commands/update_folders.h"
#include "common/os_error.h"
#include "common/utf8.h"
#include "paths/app_dirs.h"
#include "paths/owned_paths.h"
#include "paths/temp_root.h"

namespace orvane::commands {
namespace fs = std::filesystem;
namespace {

// As many links in a row as the system itself follows before it gives up.
constexpr int kMostLinkHops = 40;

// The file holds one record per grant, each its kind's letter, the path and a NUL: the one byte
// no path holds.
std::vector<WriteGrant> parse(std::string_view text) {
    std::vector<WriteGrant> grants;
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos) break;
        const std::string_view record = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (record.size() < 2 || record[1] != '/') continue;
        const char kind = record[0];
        if (kind != char(WriteGrant::Kind::file) && kind != char(WriteGrant::Kind::folder)) continue;
        grants.push_back({WriteGrant::Kind(kind), fs::path(std::string(record.substr(1)))});
    }
    return grants;
}

std::string serialize(const std::vector<WriteGrant>& grants) {
    std::string text;
    for (const WriteGrant& g : grants) {
        text += char(g.kind);
        text += g.path.native();
        text += '\0';
    }
    return text;
}

std::vector<WriteGrant> read_store(const fs::path& store) {
    Result<std::string> text = read_whole_file(store);
    return text ? parse(*text) : std::vector<WriteGrant>{};
}

// Held while the grants file is read, changed and written back, by every process.
class StoreLock {
public:
    explicit StoreLock(const fs::path& store) {
        std::error_code ec;
        fs::create_directories(store.parent_path(), ec);
        ::chmod(store.parent_path().c_str(), 0700);
        const fs::path lock = store.parent_path() / (store.filename().string() + ".lock");
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

fs::path grants_store_path() { return paths::app_data_dir() / "write-grants" / "grants"; }

// Resolved as far as it exists; a root that does not exist yet still names where it will be.
fs::path resolved_root(const fs::path& root) {
    std::error_code ec;
    const fs::path out = fs::weakly_canonical(root, ec);
    return ec ? root.lexically_normal() : out;
}

std::vector<fs::path> owned_write_roots() {
    std::vector<fs::path> roots;
    if (Result<fs::path> temp = paths::private_temp_root()) roots.push_back(resolved_root(*temp));
    roots.push_back(resolved_root(paths::app_cache_dir()));
    roots.push_back(resolved_root(paths::app_data_dir() / kDefaultDevFolderName));
    return roots;
}

}  // namespace

WriteGrants::WriteGrants(fs::path store_file) : store_(std::move(store_file)) { known_ = read_store(store_); }

const WriteGrant* WriteGrants::find(const fs::path& resolved, bool folders_only) const {
    for (const WriteGrant& g : known_) {
        const bool matches = g.kind == WriteGrant::Kind::folder
                                 ? (folders_only ? resolved == g.path : paths::is_within(resolved, g.path))
                                 : !folders_only && resolved == g.path;
        if (matches) return &g;
    }
    return nullptr;
}

void WriteGrants::put_first(const WriteGrant& first) {
    const StoreLock lock(store_);
    std::vector<WriteGrant> grants = read_store(store_);
    std::erase(grants, first);
    grants.insert(grants.begin(), first);
    if (grants.size() > kMostWriteGrants) grants.resize(kMostWriteGrants);
    // without the lock a write could drop another process's grant: the grant then lasts the session
    const Result<fs::path> place = landing_place(store_.native());
    if (lock.held() && place) static_cast<void>(replace_file_atomically(*place, serialize(grants)));
    // this process's own grants stay whatever another wrote meanwhile
    for (const WriteGrant& mine : known_)
        if (std::ranges::find(grants, mine) == grants.end()) grants.push_back(mine);
    known_ = std::move(grants);
}

void WriteGrants::grant(WriteGrant grant) {
    std::lock_guard guard(mutex_);
    put_first(grant);
    used_.push_back(std::move(grant));
}

bool WriteGrants::covers(const fs::path& resolved) {
    std::lock_guard guard(mutex_);
    const WriteGrant* found = find(resolved, false);
    if (found == nullptr) {
        // another program window may have been granted it since
        for (WriteGrant& g : read_store(store_))
            if (std::ranges::find(known_, g) == known_.end()) known_.push_back(std::move(g));
        found = find(resolved, false);
    }
    if (found == nullptr) return false;
    if (std::ranges::find(used_, *found) == used_.end()) {
        const WriteGrant used = *found;
        put_first(used);
        used_.push_back(used);
    }
    return true;
}

bool WriteGrants::is_granted_folder(const fs::path& resolved) {
    std::lock_guard guard(mutex_);
    return find(resolved, true) != nullptr;
}

Result<fs::path> landing_place(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return fail(std::string(kNulInPathText));
    std::error_code ec;
    fs::path at = fs::absolute(fs::path(std::string(path)), ec).lexically_normal();
    if (ec || path.empty()) return fail("路径无效: " + lossy_utf8(std::string(path)));
    for (int hop = 0; hop < kMostLinkHops; ++hop) {
        while (!at.has_filename() && at.has_relative_path()) at = at.parent_path();
        const fs::path name = at.filename();
        if (name.empty() || name == "." || name == "..") return fail("路径无效: " + lossy_utf8(std::string(path)));
        const fs::path folder = fs::weakly_canonical(at.parent_path(), ec);
        if (ec) return fail(os_error_text(ec));
        const fs::path place = folder / name;
        struct stat st {};
        if (::lstat(place.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return place;
        const fs::path next = fs::read_symlink(place, ec);
        if (ec) return fail(os_error_text(ec));
        at = (next.is_absolute() ? next : folder / next).lexically_normal();
    }
    return fail(os_error_text(ELOOP));
}

WriteGrants& user_write_grants() {
    // one registry per data folder: the folder changes only where tests point it elsewhere
    static std::mutex mutex;
    static std::map<fs::path, std::unique_ptr<WriteGrants>> by_store;
    const fs::path store = grants_store_path();
    std::lock_guard lock(mutex);
    std::unique_ptr<WriteGrants>& grants = by_store[store];
    if (!grants) grants = std::make_unique<WriteGrants>(store);
    return *grants;
}

void grant_chosen_file(const std::string& file) {
    if (Result<fs::path> place = landing_place(file)) user_write_grants().grant({WriteGrant::Kind::file, *place});
}

void grant_chosen_folder(const std::string& folder) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(resolved, ec)) return;
    user_write_grants().grant({WriteGrant::Kind::folder, resolved});
}

namespace {

Result<fs::path> check_page_place(std::string_view path, std::string_view refusal, bool roots_themselves) {
    Result<fs::path> place = landing_place(path);
    if (!place) return place;
    const auto refused = [&] { return fail(std::string(refusal) + lossy_utf8(std::string(path))); };
    WriteGrants& grants = user_write_grants();
    if (paths::is_within(*place, resolved_root(grants.store_file().parent_path()))) return refused();
    if (lies_in_update_folder(*place, paths::private_temp_root()))
        return fail(std::string(kRefusedUpdateFolderText) + lossy_utf8(std::string(path)));
    for (const fs::path& root : owned_write_roots())
        if ((roots_themselves || *place != root) && paths::is_within(*place, root)) return place;
    if (grants.covers(*place)) return place;
    return refused();
}

}  // namespace

Result<fs::path> check_page_write(std::string_view path, std::string_view refusal) {
    return check_page_place(path, refusal, false);
}

Result<fs::path> check_page_folder(std::string_view path) { return check_page_place(path, kRefusedFolderText, true); }

}  // namespace orvane::commands
