/*
 * Carries out the page's requests to save, read and choose project files. Saves go through
 * check_page_write and then use the path it answers, either whole by write_file_whole or in pieces
 * by write_file_piece, which can draw on texts stored earlier by keep_project_text. The dialogs
 * share one loop in show and record the user's choice as a grant. Failures of reading and saving
 * carry a prefix that tells which step failed.
 */
#include "commands/project.h"

#include <filesystem>

#include "commands/console.h"
#include "commands/dialogs.h"
#include "commands/file_io.h"
#include "commands/kept_texts.h"
#include "commands/pieced_save.h"
#include "commands/write_grants.h"
#include "common/utf8.h"

namespace orvane::commands {
namespace {

// Extensions stand without a dot; with_default_extension puts it in.
const FileFilter kProjectFilter{"项目文件", {"ovproject"}};

// A typed name without an extension gets the first filter's first one.
std::optional<std::string> with_default_extension(std::optional<std::string> chosen, const DialogSettings& settings) {
    // A cancelled dialog, a dialog that is not for saving and a filter without extensions leave
    // the answer untouched.
    if (!chosen || settings.kind != DialogKind::save_file || settings.filters.empty() ||
        settings.filters.front().extensions.empty()) {
        return chosen;
    }
    // "plan" becomes "plan.ovproject", but "plan.v2" counts as having an extension and stays as
    // typed.
    if (std::filesystem::path(*chosen).has_extension()) return chosen;
    return *chosen + "." + settings.filters.front().extensions.front();
}

bool is_taken(const std::string& path) {
    std::error_code ec;
    // The link itself is looked at, so a dangling link counts as taken. So does a path whose
    // status cannot be read, since only not_found means free.
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// The chooser asked its overwrite question about the name as typed. When the name with the
// extension is already taken, the chooser is shown again holding that name, so that it asks
// about the file that would be replaced.
std::optional<std::string> show(DialogSettings settings) {
    for (;;) {
        std::optional<std::string> chosen = present_dialog(settings);
        std::optional<std::string> written = with_default_extension(chosen, settings);
        // Equality covers both a cancelled dialog and a name that needed no extension, so
        // `written` holds a value whenever is_taken is reached. With plan.ovproject present,
        // typing "plan" shows the chooser again with "plan.ovproject"; accepting that changes
        // nothing more and ends the loop.
        if (written == chosen || !is_taken(*written)) return written;
        const std::filesystem::path taken(*written);
        settings.proposed_name = taken.filename().string();
        settings.start_folder = taken.parent_path().string();
    }
}

// The file the user chose to write: later saves of it may be written without asking again.
Result<std::optional<std::string>> granting(std::optional<std::string> chosen) {
    // Cancelling is no failure: it comes back as a success holding an empty optional, and nothing
    // is granted.
    if (chosen) grant_chosen_file(*chosen);
    return chosen;
}

// Shared by both readers, so that they fail with the same text.
const std::string kNotUtf8 = "读取文件失败: stream did not contain valid UTF-8";

// What a read of a project file leaves beside the path it has read.
void note_read(const std::string& file_path) {
    remove_abandoned_partials(file_path);
    log_line("项目文件已读取: " + file_path);
}

}  // namespace

Status save_project_file(std::string file_path, std::string content) {
    // Checked before any folder is made, so a refused path leaves no new folders behind.
    Result<std::filesystem::path> allowed = check_page_write(file_path);
    if (!allowed) return fail("保存文件失败: " + allowed.error());
    if (Status made = create_parent_folders(*allowed); !made) return fail("创建目录失败: " + made.error());
    // Landing is left at its default, if_unchanged, so a file changed on disk since this window
    // last read or wrote it is not overwritten.
    if (Status saved = write_file_whole(*allowed, content); !saved) return fail("保存文件失败: " + saved.error());
    log_line("项目文件已保存: " + file_path);
    return nullptr;
}

Result<std::string> save_project_file_piece(std::string file_path, std::string content, bool first, bool last,
                                            std::optional<std::string> save_id, std::optional<std::uint32_t> index,
                                            std::optional<std::string> kept_text_id) {
    // Each piece is checked again, not just the first.
    Result<std::filesystem::path> allowed = check_page_write(file_path);
    if (!allowed) return fail("保存文件失败: " + allowed.error());
    // The first piece opens the partial file beside the target, so the folder has to exist by
    // then; later pieces write to the file already open.
    if (first) {
        if (Status made = create_parent_folders(*allowed); !made) return fail("创建目录失败: " + made.error());
    }
    // Held until the function returns: the view given to write_file_piece points into this string,
    // and the table may evict or replace its entry meanwhile.
    std::shared_ptr<const std::string> kept;
    if (kept_text_id) {
        kept = kept_text(*kept_text_id);
        if (!kept) {
            // like any failed piece, it ends the save: the file stays as it was
            if (save_id) abandon_file_save(*allowed, *save_id);
            return fail("保存文件失败: " + std::string(kTextNotKeptText));
        }
    }
    // The answer is the save's id, which the page has to name with every later piece.
    Result<std::string> saved = write_file_piece(*allowed, content, first, last, save_id, index,
                                                 kept ? std::optional<std::string_view>(*kept) : std::nullopt);
    if (!saved) return fail("保存文件失败: " + saved.error());
    if (last) log_line("项目文件已保存: " + file_path);
    return saved;
}

Status keep_project_text(std::string text_id, std::string content, bool first) {
    return keep_text_piece(text_id, content, first);
}

Status forget_project_texts(std::vector<std::string> text_ids) {
    forget_texts(text_ids);
    // Succeeds even when none of the ids was kept.
    return nullptr;
}

Status abandon_project_file_save(std::string file_path, std::string save_id) {
    Result<std::filesystem::path> allowed = check_page_write(file_path);
    if (!allowed) return fail("保存文件失败: " + allowed.error());
    abandon_file_save(*allowed, save_id);
    return nullptr;
}

Result<nlohmann::json> read_project_file(std::string file_path, std::optional<std::string> within_folder) {
    Result<std::string> text = read_whole_file(file_path, within_folder);
    if (!text) return fail("读取文件失败: " + text.error());
    // Checked before the text goes into JSON, because nlohmann::json throws when it serializes a
    // string that is not valid UTF-8.
    if (!is_valid_utf8(*text)) return fail(kNotUtf8);
    // Reached only after a good read, so a failed one neither removes partial files nor logs.
    note_read(file_path);
    return nlohmann::json{{"content", std::move(text).value()}};
}

Result<ipc::JsonText> read_project_document(std::string file_path) {
    Result<std::string> text = read_whole_file(file_path, std::nullopt);
    if (!text) return fail("读取文件失败: " + text.error());
    // The JSON parser checks the UTF-8 of the text it accepts.
    std::optional<std::string> document = ipc::document_reply(*text);
    // Text that gave no document reply may still be valid UTF-8. It is then answered as a plain
    // string under "content", as read_project_file does, and only bad UTF-8 is an error.
    if (!document && !is_valid_utf8(*text)) return fail(kNotUtf8);
    note_read(file_path);
    if (document) return ipc::JsonText{std::move(*document)};
    return ipc::JsonText{ipc::json_text(nlohmann::json{{"content", std::move(text).value()}})};
}

Result<std::optional<std::string>> save_project_dialog(std::optional<std::string> default_name,
                                                       std::optional<std::string> start_folder) {
    // The project filter also supplies the extension for a name typed without one.
    return granting(
        show({DialogKind::save_file, "保存项目", std::move(default_name), {kProjectFilter}, std::move(start_folder)}));
}

Result<std::optional<std::string>> save_file_dialog(std::optional<std::string> default_name,
                                                    std::optional<std::string> filter_name,
                                                    std::optional<std::vector<std::string>> filter_extensions,
                                                    std::optional<std::string> title,
                                                    std::optional<std::string> start_folder) {
    std::vector<FileFilter> filters;
    // A filter needs both its name and its extensions. With either absent the list stays empty,
    // and a name typed without an extension is kept as it is.
    if (filter_name && filter_extensions) filters.push_back({std::move(*filter_name), std::move(*filter_extensions)});
    return granting(show({DialogKind::save_file, title.value_or("保存文件"), std::move(default_name),
                          std::move(filters), std::move(start_folder)}));
}

Result<std::optional<std::string>> open_project_dialog(std::optional<std::string> start_folder) {
    // For this kind of dialog the name is never altered, so show ends after one round. The opened
    // file is granted too, so it can be saved in place later.
    return granting(show({DialogKind::open_file, "打开项目", std::nullopt, {kProjectFilter}, std::move(start_folder)}));
}

Result<std::optional<std::string>> select_folder_dialog(std::optional<std::string> title,
                                                        std::optional<std::string> start_folder) {
    std::optional<std::string> picked =
        show({DialogKind::pick_folder, title.value_or("选择文件夹"), std::nullopt, {}, std::move(start_folder)});
    // A folder has its own kind of grant, so this does not go through granting, which is for
    // files.
    if (picked) grant_chosen_folder(*picked);
    return picked;
}

}  // namespace orvane::commands
