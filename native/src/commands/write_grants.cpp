#include "commands/write_grants.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "commands/auto_update.h"
#include "commands/builder_cache.h"
#include "commands/file_io.h"
#include "commands/update_folders.h"
#include "common/os_error.h"
#include "common/unique_fd.h"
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
// no path holds. Only the first kMostWriteGrants distinct records count; what follows them, as
// what a damaged or forged file holds past them, is never looked at.
std::vector<WriteGrant> parse(std::string_view text) {
    std::vector<WriteGrant> grants;
    std::unordered_set<std::string_view> seen;
    while (!text.empty() && grants.size() < kMostWriteGrants) {
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos) break;
        const std::string_view record = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (record.size() < 2 || record[1] != '/') continue;
        const char kind = record[0];
        if (kind != char(WriteGrant::Kind::file) && kind != char(WriteGrant::Kind::folder)) continue;
        if (!seen.insert(record).second) continue;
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

// The records the program writes all lie within this many bytes of the file's start.
constexpr std::size_t kMostStoreBytes = kMostWriteGrants * (PATH_MAX + 2);

// The program's own file: a link there, a FIFO or anything but a regular file holds no grants,
// and is neither followed nor waited on.
std::vector<WriteGrant> read_store(const fs::path& store) {
    const UniqueFd fd(::open(store.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::string text(std::min(std::size_t(st.st_size), kMostStoreBytes), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    text.resize(got);
    return parse(text);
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

void WriteGrants::take(std::vector<WriteGrant> from_store) {
    // this process's own grants stay whatever another wrote meanwhile
    for (const WriteGrant& mine : used_)
        if (std::ranges::find(from_store, mine) == from_store.end()) from_store.push_back(mine);
    known_ = std::move(from_store);
}

void WriteGrants::put_first(const WriteGrant& first) {
    const StoreLock lock(store_);
    std::vector<WriteGrant> grants = read_store(store_);
    std::erase(grants, first);
    grants.insert(grants.begin(), first);
    if (grants.size() > kMostWriteGrants) grants.resize(kMostWriteGrants);
    // without the lock a write could drop another process's grant: the grant then lasts the session.
    // A link at the file's name is replaced, never written through.
    const Result<fs::path> place = paths::own_location(store_);
    if (lock.held() && place) static_cast<void>(replace_file_atomically(*place, serialize(grants)));
    take(std::move(grants));
}

void WriteGrants::grant(WriteGrant grant) {
    std::lock_guard guard(mutex_);
    if (std::ranges::find(used_, grant) == used_.end()) used_.push_back(grant);
    put_first(grant);
}

bool WriteGrants::covers(const fs::path& resolved) {
    std::lock_guard guard(mutex_);
    const WriteGrant* found = find(resolved, false);
    if (found == nullptr) {
        // another program window may have been granted it since
        take(read_store(store_));
        found = find(resolved, false);
    }
    if (found == nullptr) return false;
    if (std::ranges::find(used_, *found) == used_.end()) {
        const WriteGrant used = *found;
        used_.push_back(used);
        put_first(used);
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

// The program's own state, resolved: what the page may never write, wherever it lies, also beneath
// a folder the user chose (a home folder holds them all, and may hold the program's files). The update folders in the
// temp root come and go; update_folders.h tells them.
std::vector<fs::path> own_state_places(const WriteGrants& grants) {
    std::vector<fs::path> places{
        resolved_root(grants.store_file().parent_path()),
        resolved_root(paths::app_webview_data_dir()),
        resolved_root(paths::app_webview_cache_dir()),
        resolved_root(paths::update_log_dir(paths::xdg_data_home())),
    };
    // what a build takes as node_modules without installing them
    places.push_back(resolved_root(paths::private_temp_root_path() / builder::kCacheFolderName));
    // what runs at the next start
    if (const Result<fs::path> running = current_executable())
        for (const fs::path& file : program_files_beside(*running)) places.push_back(resolved_root(file));
    return places;
}

// The bare cause when the resolved `place` is among `own`, else nothing.
std::optional<std::string> own_place_refusal(const fs::path& place, std::string_view path,
                                             const std::vector<fs::path>& own) {
    for (const fs::path& state : own)
        if (paths::is_within(place, state)) return std::string(kRefusedOwnStateText) + lossy_utf8(std::string(path));
    return std::nullopt;
}

std::string update_folder_refusal(std::string_view path) {
    return std::string(kRefusedUpdateFolderText) + lossy_utf8(std::string(path));
}

// The bare cause when the resolved `place` is the program's own state, else nothing.
std::optional<std::string> own_state_refusal(const fs::path& place, std::string_view path, const WriteGrants& grants) {
    if (std::optional<std::string> own = own_place_refusal(place, path, own_state_places(grants))) return own;
    if (lies_in_update_folder(place, paths::private_temp_root())) return update_folder_refusal(path);
    return std::nullopt;
}

Result<fs::path> check_page_place(std::string_view path, std::string_view refusal, bool roots_themselves) {
    Result<fs::path> place = landing_place(path);
    if (!place) return place;
    WriteGrants& grants = user_write_grants();
    if (std::optional<std::string> own = own_state_refusal(*place, path, grants)) return fail(std::move(*own));
    for (const fs::path& root : owned_write_roots())
        if ((roots_themselves || *place != root) && paths::is_within(*place, root)) return place;
    if (grants.covers(*place)) return place;
    return fail(std::string(refusal) + lossy_utf8(std::string(path)));
}

}  // namespace

Result<fs::path> check_page_write(std::string_view path, std::string_view refusal) {
    return check_page_place(path, refusal, false);
}

Result<fs::path> check_page_folder(std::string_view path) { return check_page_place(path, kRefusedFolderText, true); }

PageWriteFolder::PageWriteFolder(fs::path admitted, std::string_view refusal)
    : folder_(std::move(admitted)),
      refusal_(refusal),
      own_(own_state_places(user_write_grants())),
      temp_root_(paths::private_temp_root()) {
    // below a folder of the temp root every place lies in that folder: an update's or not
    std::error_code ec;
    const fs::path root = temp_root_ ? fs::weakly_canonical(*temp_root_, ec) : fs::path();
    if (temp_root_ && !ec && folder_ != root && paths::is_within(folder_, root))
        in_update_folder_ = lies_in_update_folder(folder_, temp_root_);
}

Result<fs::path> PageWriteFolder::check(const fs::path& below) const {
    const fs::path named = below.empty() ? folder_ : folder_ / below;
    Result<fs::path> place = landing_place(named.native());
    if (!place) return place;
    // a link on the way would land it where the folder's admission says nothing of
    if (!paths::is_within(*place, folder_)) return fail(refusal_ + lossy_utf8(named.native()));
    if (std::optional<std::string> own = own_place_refusal(*place, named.native(), own_)) return fail(std::move(*own));
    if (in_update_folder_ ? *in_update_folder_ : lies_in_update_folder(*place, temp_root_))
        return fail(update_folder_refusal(named.native()));
    return place;
}

bool holds_own_state(const fs::path& place) {
    WriteGrants& grants = user_write_grants();
    for (const fs::path& own : own_state_places(grants))
        if (paths::is_within(own, place)) return true;
    return false;
}

}  // namespace orvane::commands
