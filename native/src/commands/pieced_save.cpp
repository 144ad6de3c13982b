#include "commands/pieced_save.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "commands/console.h"
#include "commands/file_io.h"
#include "commands/random_name.h"
#include "commands/write_grants.h"
#include "common/os_error.h"

namespace orvane::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPartialExtension = ".partial";
constexpr std::size_t kSaveIdLength = 16;

// The partial file stays open, and locked, from the first piece to the last: no clean-up of
// this or another program window takes it away meanwhile.
struct PiecedSave {
    std::string id;
    // the folder the file lies in, reached without following a link, and the partial file's name
    UniqueFd folder;
    std::string partial;
    int fd = -1;
    // the index of the piece to write next, and pieces read before their turn came
    std::uint32_t next = 1;
    std::map<std::uint32_t, std::string> early;
    // the pieces followed by a text kept in memory
    std::size_t from_kept_texts = 0;
    Landing landing = Landing::if_unchanged;
};

struct SavesOfFile {
    std::mutex turn;
    std::optional<PiecedSave> latest;
};

// Each pieced save under way holds a descriptor. Past this many the one begun first gives way,
// so saves never finished (a page reloaded half-way) cannot use up the program's descriptors.
constexpr std::size_t kSavesUnderWayAtMost = 16;
// How far ahead of the piece to write next a piece may come: the page keeps a few in flight.
constexpr std::uint32_t kPiecesAheadAtMost = 64;

std::mutex g_files_mutex;
std::map<std::string, std::shared_ptr<SavesOfFile>> g_files;
// the files whose pieced save is under way, the one begun first in front (under g_files_mutex)
std::deque<SavesOfFile*> g_under_way;

// `file` is where the write lands, as landing_place answers it: two windows that name one file by
// different roads take turns all the same.
SavesOfFile& saves_of(const fs::path& file) {
    std::lock_guard lock(g_files_mutex);
    std::shared_ptr<SavesOfFile>& saves = g_files[file.lexically_normal().string()];
    if (!saves) saves = std::make_shared<SavesOfFile>();
    return *saves;
}

void drop(std::optional<PiecedSave>& save) {
    if (!save) return;
    ::unlinkat(save->folder.get(), save->partial.c_str(), 0);
    ::close(save->fd);
    save.reset();
}

void ended(SavesOfFile& saves) {
    std::lock_guard lock(g_files_mutex);
    std::erase(g_under_way, &saves);
}

// Called before `saves` takes its turn: the oldest save of another file is dropped in that file's
// turn, never while holding one of our own.
void make_room_for(SavesOfFile& saves) {
    SavesOfFile* oldest = nullptr;
    {
        std::lock_guard lock(g_files_mutex);
        std::erase(g_under_way, &saves);
        if (g_under_way.size() >= kSavesUnderWayAtMost) {
            oldest = g_under_way.front();
            g_under_way.pop_front();
        }
        g_under_way.push_back(&saves);
    }
    if (!oldest) return;
    std::lock_guard turn(oldest->turn);
    drop(oldest->latest);
}

Error failure_dropping(SavesOfFile& saves, int code) {
    drop(saves.latest);
    ended(saves);
    return fail(os_error_text(code));
}

Result<PiecedSave> open_partial(const fs::path& file) {
    Result<UniqueFd> folder = open_checked_folder(file.parent_path(), false);
    if (!folder) return fail(folder.error());
    const std::string name = file.filename().native();
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string partial = unique_name_beside(name, kPartialExtension);
        const int fd =
            ::openat(folder->get(), partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        ::flock(fd, LOCK_EX);
        struct stat old {};
        if (::fstatat(folder->get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fd, old.st_mode & 07777);
        return PiecedSave{random_alphanumeric(kSaveIdLength), std::move(folder).value(), std::move(partial), fd, 1, {}};
    }
    return fail(os_error_text(errno));
}

// A piece's bytes, with their way to the disk begun at once: the flush that makes the replace
// durable then waits only for what came last, not for the whole file. A failure to begin is the
// flush's to tell.
bool write_piece(int fd, std::string_view data) {
    if (!write_all(fd, data)) return false;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

}  // namespace

Result<std::string> write_file_piece(const fs::path& file, std::string_view data, bool first, bool last,
                                     const std::optional<std::string>& save_id, std::optional<std::uint32_t> index,
                                     std::optional<std::string_view> kept_after, Landing landing) {
    SavesOfFile& saves = saves_of(file);
    if (first) make_room_for(saves);
    std::lock_guard turn(saves.turn);
    std::optional<PiecedSave>& save = saves.latest;
    if (first) {
        // refused before a byte is written: an auto-save of a changed file costs one small call
        if (landing == Landing::if_unchanged) {
            if (Status unchanged = check_unchanged(file); !unchanged) {
                if (!save) ended(saves);
                return fail(unchanged.error());
            }
        }
        drop(save);
        remove_abandoned_partials(file);
        Result<PiecedSave> opened = open_partial(file);
        if (!opened) {
            ended(saves);
            return fail(opened.error());
        }
        save = std::move(opened).value();
        save->landing = landing;
    } else if (!save || save_id != save->id) {
        return fail(std::string(kSupersededText));
    }
    if (kept_after) ++save->from_kept_texts;
    const auto write_data = [&] {
        return write_piece(save->fd, data) && (!kept_after || write_piece(save->fd, *kept_after));
    };
    if (first) {
        if (!write_data()) return failure_dropping(saves, errno);
    } else {
        const std::uint32_t at = index.value_or(save->next);
        // A piece given twice, one too far ahead, or a last piece before all the others leaves no
        // file that could be trusted.
        if (at < save->next || at - save->next > kPiecesAheadAtMost || save->early.contains(at) ||
            (last && (at != save->next || !save->early.empty()))) {
            drop(save);
            ended(saves);
            return fail(std::string(kPieceOrderText));
        }
        if (at > save->next) {
            save->early.emplace(at, std::string(data).append(kept_after.value_or(std::string_view())));
            return save->id;
        }
        if (!write_data()) return failure_dropping(saves, errno);
        for (auto waiting = save->early.find(++save->next); waiting != save->early.end();
             waiting = save->early.find(++save->next)) {
            if (!write_piece(save->fd, waiting->second)) return failure_dropping(saves, errno);
            save->early.erase(waiting);
        }
    }
    if (last && ::fsync(save->fd) != 0) return failure_dropping(saves, errno);
    const std::string id = save->id;
    if (last) {
        if (Status landed =
                land_file(save->folder.get(), save->partial, save->fd, file.filename().native(), file, save->landing);
            !landed) {
            drop(save);
            ended(saves);
            return fail(landed.error());
        }
        if (save->from_kept_texts)
            log_line("保存时 " + std::to_string(save->from_kept_texts) + " 段取自内存中保留的文本: " + file.string());
        ::close(save->fd);
        save.reset();
        ended(saves);
    }
    return id;
}

Status write_file_whole(const fs::path& file, std::string_view data, Landing landing) {
    SavesOfFile& saves = saves_of(file);
    std::lock_guard turn(saves.turn);
    if (landing == Landing::if_unchanged) {
        if (Status unchanged = check_unchanged(file); !unchanged) return unchanged;
    }
    drop(saves.latest);
    ended(saves);
    if (Status saved = replace_file_atomically(file, data, landing); !saved) return saved;
    remove_abandoned_partials(file);
    return nullptr;
}

void abandon_file_save(const fs::path& file, const std::string& save_id) {
    SavesOfFile& saves = saves_of(file);
    std::lock_guard turn(saves.turn);
    if (!saves.latest || saves.latest->id != save_id) return;
    drop(saves.latest);
    ended(saves);
}

void end_pieced_saves() {
    std::vector<std::shared_ptr<SavesOfFile>> files;
    {
        std::lock_guard lock(g_files_mutex);
        for (const auto& [key, saves] : g_files) files.push_back(saves);
        g_under_way.clear();
    }
    for (const std::shared_ptr<SavesOfFile>& saves : files) {
        std::lock_guard turn(saves->turn);
        drop(saves->latest);
    }
}

void remove_abandoned_partials(const fs::path& named) {
    if (const Result<fs::path> place = landing_place(named.native()))
        remove_abandoned_beside(*place, kPartialExtension);
}

}  // namespace orvane::commands
