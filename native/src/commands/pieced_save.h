#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/file_versions.h"
#include "common/result.h"

namespace orvane::commands {

// Saves of one file, whole or in pieces, take their turns one at a time. `file` is where the save
// lands, as landing_place answers it; it is written as file_io's writes are. A file sent in pieces
// goes into a partial file of its own beside `file`, under a name of the program's own; the
// first piece answers the save's id, every later piece names it, and the last flushes the
// partial file to disk and renames it over `file` (keeping the old file's permissions), which
// stays as it was until then. A save that began later, of the same file, makes the pieces of
// an earlier one fail with kSupersededText and takes its partial file away; so does any failed
// piece. Later pieces may carry their `index` (1, 2, ...): each is written in that order, one read
// before its turn waiting in memory, and the last only once every other is; a piece out of that
// order fails the save with kPieceOrderText. Each failure is the bare cause text. A piece's
// `kept_after` (a text kept in memory, kept_texts.h) is written right after its `data`; a save
// with such pieces says how many on the console once it lands. The `first` piece's `landing`
// holds for the whole save: unless it is Landing::replacing, a file changed since this window
// last read or wrote it fails the first piece and the last with kChangedOnDiskText, the file
// left as it is.
Result<std::string> write_file_piece(const std::filesystem::path& file, std::string_view data, bool first, bool last,
                                     const std::optional<std::string>& save_id, std::optional<std::uint32_t> index,
                                     std::optional<std::string_view> kept_after = std::nullopt,
                                     Landing landing = Landing::if_unchanged);

// A whole save of `file` in its turn: no pieced save begun before it lands after it. Landing
// as for pieces.
Status write_file_whole(const std::filesystem::path& file, std::string_view data,
                        Landing landing = Landing::if_unchanged);

// The page ended its pieced save `save_id` of `file` early (a failed piece, a throw while its text
// was written): the save's partial file goes. Only that save's: a later save of the file, or none
// under way, is left as it is.
void abandon_file_save(const std::filesystem::path& file, const std::string& save_id);

// At the program's normal end: the pieced saves still under way go with their partial files.
void end_pieced_saves();

// Partial files interrupted saves of `file` left beside it go; a save still under way, here or
// in another program window, keeps its own.
void remove_abandoned_partials(const std::filesystem::path& file);

inline constexpr std::string_view kSupersededText = "此文件的另一次保存已经开始，这次保存没有写完";
inline constexpr std::string_view kPieceOrderText = "文件片段的次序有误，这次保存没有写完";

}  // namespace orvane::commands
