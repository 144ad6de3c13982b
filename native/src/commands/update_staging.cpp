/*
 * Installs unpacked files in two phases: copies gather in a staging folder inside the application
 * folder, then a commit renames them into place. A StagedInstall is opened first, filled by the
 * stage calls, checked for completeness and committed last; its destructor deletes the staging
 * folder with the backups in it. A failure during the commit is rolled back from memory, while a
 * killed commit is undone from its journal by recover_interrupted_installs. Two kinds of flock
 * keep these apart: one on the application folder for short critical sections, one on the staging
 * folder for the life of the install.
 */
#include "commands/update_staging.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "commands/auto_update.h"
#include "commands/auto_update_internal.h"
#include "commands/file_io.h"
#include "common/os_error.h"
#include "paths/owned_paths.h"

namespace orvane::commands {
namespace fs = std::filesystem;
using update_detail::say;
using update_detail::text_of;

namespace {

std::string copy_failed(const fs::path& source, const fs::path& target, const std::string& cause) {
    return "复制文件失败: " + text_of(source) + " -> " + text_of(target) + ": " + cause;
}

std::string changed_since_unpacked(const fs::path& entry) {
    return "拒绝安装解压后被改动的更新文件: " + text_of(entry);
}

// One install at a time places files in an application folder, from this program or another.
class AppFolderLock {
public:
    // The lock belongs to this open descriptor, so a second AppFolderLock on the same folder waits
    // even within one process: code that holds one must not call open() or commit().
    explicit AppFolderLock(const fs::path& app_dir) : fd_(::open(app_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (!fd_.valid()) return;
        int rc;
        // A signal can interrupt the wait, which is then taken up again.
        do rc = ::flock(fd_.get(), LOCK_EX);
        while (rc != 0 && errno == EINTR);
    }

private:
    UniqueFd fd_;
};

constexpr std::string_view kStagingPrefix = ".orvane-update-";
// What an install is about to rename into place, written before the first rename and removed
// after the last: found beside the application, it names a commit that was cut short.
constexpr std::string_view kJournalName = "journal";

// The staging folder held for the life of its install: no other program's recovery takes it.
UniqueFd hold_folder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Does not wait: a folder held elsewhere gives an invalid descriptor, which recovery reads as
    // an install still running.
    if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return UniqueFd();
    return fd;
}

// One journal record: the target, its backup's name, the staged file, and whether the target
// stood there before; NUL-separated, since names may hold any other byte.
struct JournalEntry {
    // For a folder to be created, backup and staged are empty.
    fs::path target, backup, staged;
    bool existed = false;
};

// Writes four fields per entry, each ended by a NUL, so a new folder reads as its path, two empty
// fields and "0". journal_entries relies on this order.
std::string journal_text(const std::vector<JournalEntry>& entries) {
    std::string text;
    for (const JournalEntry& e : entries) {
        for (const fs::path* part : {&e.target, &e.backup, &e.staged}) text += part->string() + '\0';
        text += e.existed ? "1" : "0";
        text += '\0';
    }
    return text;
}

std::vector<JournalEntry> journal_entries(const std::string& text) {
    std::vector<std::string> parts;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\0', at);
        // Text after the last NUL is an unfinished field and is dropped.
        if (end == std::string::npos) break;
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<JournalEntry> entries;
    // Only full groups of four become entries: ten parts give two, and the last two parts are
    // ignored.
    for (size_t i = 0; i + 4 <= parts.size(); i += 4)
        entries.push_back({parts[i], parts[i + 1], parts[i + 2], parts[i + 3] == "1"});
    return entries;
}

// Undoes what a cut-short commit placed, last first: a backup goes back over its target, a file
// that stood nowhere before goes once it was placed, and a folder made for the install goes once
// it is empty again.
void undo_journal(const std::vector<JournalEntry>& entries, const fs::path& app_dir, const fs::path& staging) {
    std::error_code ignored;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        // a record naming anything outside the two folders is none of an install's
        const auto inside = [](const fs::path& path, const fs::path& folder) {
            // Empty passes because folder records have no backup or staged file. Comparing with
            // the normal form rejects paths with ".." parts, which could start inside the folder
            // and lead out of it.
            return path.empty() ||
                   (path.lexically_normal() == path && paths::is_within(path, folder) && path != folder);
        };
        if (!inside(e->target, app_dir) || !inside(e->backup, staging) || !inside(e->staged, staging)) continue;
        if (e->existed) {
            // No backup means the commit never got to this target, so the old file still stands
            // there and is left alone.
            if (fs::exists(fs::symlink_status(e->backup, ignored))) fs::rename(e->backup, e->target, ignored);
        } else if (!fs::exists(fs::symlink_status(e->staged, ignored))) {
            fs::remove(e->target, ignored);
        }
    }
}

}  // namespace

namespace update_detail {

bool is_folder(const fs::directory_entry& entry) {
    std::error_code ec;
    // is_directory follows links, so a link to a folder has to be ruled out separately.
    return entry.is_directory(ec) && !entry.is_symlink(ec);
}

Result<std::vector<fs::directory_entry>> sorted_entries(const fs::path& folder, std::string_view list_failed) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return fail(std::string(list_failed) + os_error_text(ec));
    std::vector<fs::directory_entry> entries;
    // A failed increment turns the iterator into the end, so the loop stops and the error is
    // picked up after it.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        entries.push_back(*it);
    }
    if (ec) return fail("读取目录项失败: " + os_error_text(ec));
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

// Keeps a reference to `unpacked`, which therefore has to outlive this object.
StagedInstall::StagedInstall(fs::path app_dir, fs::path unpacked_dir, const UnpackedFiles& unpacked)
    : app_dir_(std::move(app_dir)), unpacked_dir_(std::move(unpacked_dir)), unpacked_(unpacked) {}

StagedInstall::~StagedInstall() {
    // Empty until open() has made the folder, so an install that never opened deletes nothing.
    if (!staging_.empty()) {
        std::error_code ignored;
        fs::remove_all(staging_, ignored);
    }
}

Status StagedInstall::open() {
    // made and held under the folder's lock, so that another program's recovery, which sweeps
    // unheld staging folders under it, never meets this one in between
    const AppFolderLock no_recovery_meanwhile(app_dir_);
    // mkdtemp overwrites the six X's in this string, which then holds the real folder name.
    std::string pattern = text_of(app_dir_ / (std::string(kStagingPrefix) + "XXXXXX"));
    if (!::mkdtemp(pattern.data())) return fail("创建目录失败: " + os_error_text(errno));
    staging_ = pattern;
    held_ = hold_folder(staging_);
    if (!held_.valid()) return fail("创建目录失败: " + os_error_text(errno));
    return nullptr;
}

Status StagedInstall::stage_file(const fs::path& source, const fs::path& target) {
    // Staged copies and backups draw on one counter, so their names never meet: three staged files
    // are 0, 1 and 2, and commit() names their backups 3, 4 and 5.
    const fs::path staged = next_staging_name();
    const Status copied =
        copy_as_unpacked(source, staged, [&](const std::string& cause) { return copy_failed(source, target, cause); });
    if (!copied) return copied;
    files_.push_back({source, staged, target, {}});
    return nullptr;
}

Status StagedInstall::stage_program(const fs::path& source, const fs::path& target) {
    const fs::path staged = next_staging_name();
    const Status copied =
        copy_as_unpacked(source, staged, [](const std::string& cause) { return "复制新可执行文件失败: " + cause; });
    if (!copied) return copied;
    std::error_code ec;
    // Adds the execute bits to the staged copy, turning 0644 into 0755, so the program is already
    // runnable when the rename puts it in place.
    fs::permissions(staged, kAnyExec, fs::perm_options::add, ec);
    if (ec) return fail("复制新可执行文件失败: " + os_error_text(ec));
    files_.push_back({source, staged, target, {}});
    return nullptr;
}

// Only notes the folder; commit() creates it. Folders are made in the order noted, so parents come
// before their children.
void StagedInstall::require_folder(const fs::path& target, std::string_view create_failed) {
    folders_.push_back({target, std::string(create_failed)});
}

Status StagedInstall::stage_tree(const fs::path& source, const fs::path& target, std::string_view create_failed) {
    std::error_code ec;
    if (!fs::exists(source, ec)) return fail("源目录不存在: " + text_of(source));
    // Marks the folder itself as taken; staged_all_unpacked() looks for folders as well as files.
    if (Status same = take_as_unpacked(source); !same) return same;
    require_folder(target, create_failed);
    auto entries = sorted_entries(source, "读取源目录失败: ");
    if (!entries) return Error{entries.error()};
    for (const fs::directory_entry& entry : *entries) {
        const fs::path to = target / entry.path().filename();
        // A link is no folder here and goes to stage_file, whose open refuses to follow it.
        const Status staged =
            is_folder(entry) ? stage_tree(entry.path(), to, "创建目标目录失败: ") : stage_file(entry.path(), to);
        if (!staged) return staged;
    }
    return nullptr;
}

// Call after the last stage call and before commit(). An entry deleted since unpacking is never
// listed by stage_tree, so it shows up here as one not taken. The unpacked folder itself has the
// relative path "." and is checked last, on its own.
Status StagedInstall::staged_all_unpacked() {
    for (const auto& [relative, identity] : unpacked_.entries())
        if (relative != "." && !taken_.contains(relative))
            return fail(changed_since_unpacked(unpacked_dir_ / relative));
    return take_as_unpacked(unpacked_dir_);
}

Status StagedInstall::commit() {
    const AppFolderLock one_install_at_a_time(app_dir_);
    // folders first, so that they are undone last, once emptied; only those made here
    std::vector<JournalEntry> journal;
    for (const Folder& folder : folders_) {
        std::error_code ec;
        // Looks at the name itself, not through a link. A folder that already stands must stay out
        // of the journal, or undoing could delete it when it is empty.
        if (!fs::exists(fs::symlink_status(folder.target, ec))) journal.push_back({folder.target, {}, {}, false});
    }
    for (File& file : files_) {
        std::error_code ec;
        // Backup names are chosen before any rename because the journal has to name them in
        // advance.
        file.backup = next_staging_name();
        journal.push_back({file.target, file.backup, file.staged, fs::exists(fs::symlink_status(file.target, ec))});
    }
    // Nothing has been placed yet, so a failure here needs no rollback.
    if (Status written = replace_file_atomically(staging_ / kJournalName, journal_text(journal)); !written)
        return written;
    for (const Folder& folder : folders_) {
        std::error_code ec;
        // Unlike the journal check, this follows links, so a link to a folder serves as the
        // folder.
        if (fs::is_directory(folder.target, ec)) continue;
        if (!fs::create_directories(folder.target, ec) || ec) {
            rollback();
            return fail(folder.create_failed + os_error_text(ec ? ec : std::make_error_code(std::errc::file_exists)));
        }
        created_.push_back(folder.target);
    }
    for (File& file : files_) {
        std::error_code ec;
        const fs::file_type existing = fs::symlink_status(file.target, ec).type();
        // A file never replaces a folder; the install stops and earlier placements are undone.
        if (existing == fs::file_type::directory) {
            rollback();
            return fail(copy_failed(file.source, file.target, os_error_text(EISDIR)));
        }
        if (existing != fs::file_type::not_found && !ec) {
            // The old file is moved aside, not overwritten, so it can be put back. If the program
            // is killed before the next rename, the target is missing, but its journal entry says
            // it existed and the backup is found.
            fs::rename(file.target, file.backup, ec);
            if (ec) {
                rollback();
                return fail(copy_failed(file.source, file.target, os_error_text(ec)));
            }
        }
        fs::rename(file.staged, file.target, ec);
        if (ec) {
            rollback();
            return fail(copy_failed(file.source, file.target, os_error_text(ec)));
        }
        // From here on rollback() deletes the target before restoring its backup.
        file.placed = true;
        if (update_detail::after_file_placed) update_detail::after_file_placed();
    }
    std::error_code ignored;
    // This ends the commit: while the journal exists, recovery would undo even a complete set of
    // renames.
    fs::remove(staging_ / kJournalName, ignored);
    return nullptr;
}

Status StagedInstall::take_as_unpacked(const fs::path& entry) {
    struct stat now {};
    // lstat describes a link itself, so a file swapped for a link is compared as a link.
    if (::lstat(entry.c_str(), &now) != 0 || !unpacked_.is_as_unpacked(relative_of(entry), now))
        return fail(changed_since_unpacked(entry));
    taken_.insert(relative_of(entry));
    return nullptr;
}

Status StagedInstall::copy_as_unpacked(const fs::path& source, const fs::path& staged,
                                       const std::function<std::string(const std::string&)>& failed) {
    const fs::path relative = relative_of(source);
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps a FIFO from stalling the install.
    const UniqueFd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in.valid()) {
        // Saved because the check below makes system calls that may overwrite errno. An entry that
        // changed is reported as such; an unchanged one gets the open error.
        const int cause = errno;
        if (Status same = take_as_unpacked(source); !same) return same;
        return fail(failed(os_error_text(cause)));
    }
    struct stat now {};
    // Asks the open descriptor, not the path, so the check applies to the very file that is read
    // even if the name is swapped meanwhile.
    if (::fstat(in.get(), &now) != 0) return fail(failed(os_error_text(errno)));
    if (!unpacked_.is_as_unpacked(relative, now)) return fail(changed_since_unpacked(source));
    if (!S_ISREG(now.st_mode)) return fail(failed(std::string(kNotRegularFileText) + text_of(source)));
    // O_EXCL insists on a new file, and the mask passes on only the permission bits, leaving out
    // set-user-ID and the like.
    const UniqueFd out(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, now.st_mode & 0777));
    if (!out.valid()) return fail(failed(os_error_text(errno)));
    const Result<ReadThrough> read = read_through(in.get(), out.get());
    if (!read) return fail(failed(read.error()));
    // Contents are judged by the same read that made the copy. A rejected copy is not entered in
    // files_, so commit() never places it, and the destructor removes it with the folder.
    if (!unpacked_.holds_as_unpacked(relative, *read)) return fail(changed_since_unpacked(source));
    taken_.insert(relative);
    return nullptr;
}

// Works backwards through files, then folders, so that created folders are empty when their turn
// comes. Files the commit never reached have neither a placed mark nor a backup and stay
// untouched. The journal goes last: if this is cut short too, recovery can still finish the job.
void StagedInstall::rollback() {
    std::error_code ignored;
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
        if (file->placed) fs::remove(file->target, ignored);
        if (fs::exists(fs::symlink_status(file->backup, ignored))) fs::rename(file->backup, file->target, ignored);
    }
    for (auto folder = created_.rbegin(); folder != created_.rend(); ++folder) fs::remove(*folder, ignored);
    fs::remove(staging_ / kJournalName, ignored);
}

}  // namespace update_detail

void recover_interrupted_installs(const fs::path& app_dir) {
    std::error_code ec;
    fs::directory_iterator it(app_dir, ec);
    if (ec) return;
    const AppFolderLock one_install_at_a_time(app_dir);
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        const fs::path staging = it->path();
        // Links are skipped even when the name fits, so recovery never works through one.
        if (!staging.filename().string().starts_with(kStagingPrefix) || it->is_symlink(ec)) continue;
        // an install that is still running holds its folder
        const UniqueFd held = hold_folder(staging);
        if (!held.valid()) continue;
        const Result<std::string> journal = update_detail::read_whole_file(staging / kJournalName, "", "");
        // Without a readable journal nothing is undone and the folder is just swept, as after a
        // kill during staging.
        if (journal) {
            say("撤销被中断的更新安装: " + text_of(staging));
            undo_journal(journal_entries(*journal), app_dir, staging);
        }
        std::error_code ignored;
        // Has to follow the undo, since the backups lie in this folder.
        fs::remove_all(staging, ignored);
    }
}

}  // namespace orvane::commands
