/*
 * Maps a command's name to the code that runs it. find_command walks a constant table and hands
 * back a row; the row's `run` is a lambda without captures, so it fits a plain function pointer,
 * and it passes the call, the body and the argument kinds to run_command. Each kind that reads the
 * payload carries its key, so these strings must match the member names the page sends. A row that
 * names no lane gets Lane::quick from CommandRow's default.
 */
#include "ipc/command_table.h"

#include <array>

#include "commands/auto_update.h"
#include "commands/builder.h"
#include "commands/filesystem.h"
#include "commands/project.h"
#include "ipc/wrapper.h"

namespace orvane::ipc {
namespace {

namespace cmd = orvane::commands;

// One row per command: its name, then its body with the argument kinds in
// decode order. A new command is one more row.
constexpr auto kCommands = std::to_array<CommandRow>({
    {"save_project_file",
     [](const Call& c) { return run_command(c, cmd::save_project_file, Text{"filePath"}, Text{"content"}); }},
    {"save_project_file_piece",
     [](const Call& c) {
         // `first` and `last` must be present as booleans, while `saveId`, `index` and `keptText`
         // may be missing or null. An `index` that is given must be a whole number from 0 to
         // 4294967295; -1 or 1.5 fails to decode.
         return run_command(c, cmd::save_project_file_piece, Text{"filePath"}, Text{"content"}, Flag{"first"},
                            Flag{"last"}, OptionalText{"saveId"}, OptionalUnsigned32{"index"},
                            OptionalText{"keptText"});
     }},
    {"keep_project_text",
     [](const Call& c) {
         return run_command(c, cmd::keep_project_text, Text{"textId"}, Text{"content"}, Flag{"first"});
     }},
    {"forget_project_texts",
     [](const Call& c) { return run_command(c, cmd::forget_project_texts, TextList{"textIds"}); }},
    {"abandon_project_file_save",
     [](const Call& c) { return run_command(c, cmd::abandon_project_file_save, Text{"filePath"}, Text{"saveId"}); }},
    {"read_project_file",
     [](const Call& c) {
         // A missing `withinFolder` and a null one both decode to an empty optional, so they
         // cannot be told apart afterwards. An empty string stays a value of its own.
         return run_command(c, cmd::read_project_file, Text{"filePath"}, OptionalText{"withinFolder"});
     }},
    {"read_project_document",
     [](const Call& c) { return run_command(c, cmd::read_project_document, Text{"filePath"}); }},
    {"save_project_dialog",
     [](const Call& c) {
         // A dialog stays open until the user answers, so this row names the blocking lane; on the
         // default one it would hold up the quick commands.
         return run_command(c, cmd::save_project_dialog, OptionalText{"defaultName"}, OptionalText{"startFolder"});
     },
     Lane::blocking},
    {"save_file_dialog",
     [](const Call& c) {
         // `filterExtensions` keeps two cases apart: missing or null decodes to no list, [] to a
         // list with no entries. One entry that is not a string fails the whole argument.
         return run_command(c, cmd::save_file_dialog, OptionalText{"defaultName"}, OptionalText{"filterName"},
                            OptionalTextList{"filterExtensions"}, OptionalText{"title"}, OptionalText{"startFolder"});
     },
     Lane::blocking},
    {"open_project_dialog",
     [](const Call& c) { return run_command(c, cmd::open_project_dialog, OptionalText{"startFolder"}); },
     Lane::blocking},
    {"select_folder_dialog",
     [](const Call& c) {
         return run_command(c, cmd::select_folder_dialog, OptionalText{"title"}, OptionalText{"startFolder"});
     },
     Lane::blocking},
    {"create_temp_dir", [](const Call& c) { return run_command(c, cmd::create_temp_dir); }},
    {"check_file_exists", [](const Call& c) { return run_command(c, cmd::check_file_exists, Text{"filePath"}); }},
    {"extract_zip", [](const Call& c) { return run_command(c, cmd::extract_zip, Text{"zipPath"}, Text{"extractTo"}); }},
    {"save_blob_to_temp",
     [](const Call& c) { return run_command(c, cmd::save_blob_to_temp, Blob{"blobData"}, Text{"filename"}); }},
    {"save_blob_to_file",
     [](const Call& c) { return run_command(c, cmd::save_blob_to_file, Blob{"blobData"}, Text{"filePath"}); }},
    {"create_directory", [](const Call& c) { return run_command(c, cmd::create_directory, Text{"dirPath"}); }},
    {"write_text_file",
     [](const Call& c) { return run_command(c, cmd::write_text_file, Text{"filePath"}, Text{"content"}); }},
    {"read_directory", [](const Call& c) { return run_command(c, cmd::read_directory, Text{"dirPath"}); }},
    {"read_binary_file",
     [](const Call& c) {
         return run_command(c, cmd::read_binary_file, Text{"filePath"}, OptionalText{"withinFolder"});
     }},
    {"open_directory_in_explorer",
     [](const Call& c) { return run_command(c, cmd::open_directory_in_explorer, Text{"dirPath"}); }},
    {"open_directory_in_vscode",
     [](const Call& c) { return run_command(c, cmd::open_directory_in_vscode, Text{"dirPath"}); }},
    {"download_update_file",
     [](const Call& c) {
         // ApplicationHandle has no key because it is taken from the call itself, so no payload
         // member can replace it. The lane below gives the download its own thread, which keeps a
         // slow network from occupying a pool or the blocking lane.
         return run_command(c, cmd::download_update_file, ApplicationHandle{}, Text{"downloadUrl"}, Text{"targetPath"},
                            OptionalText{"expectedHash"});
     },
     Lane::own_thread},
    {"extract_update_file",
     [](const Call& c) { return run_command(c, cmd::extract_update_file, Text{"zipPath"}, Text{"extractTo"}); }},
    {"install_update",
     [](const Call& c) {
         // `restartAfterInstall` has no default: leaving it out fails the decoding instead of
         // counting as false. Only `backupPath` may be omitted.
         return run_command(c, cmd::install_update, Text{"extractedPath"}, OptionalText{"backupPath"},
                            Flag{"restartAfterInstall"});
     }},
    {"cleanup_update_files",
     [](const Call& c) { return run_command(c, cmd::cleanup_update_files, TextList{"tempFiles"}); }},
    {"restart_application", [](const Call& c) { return run_command(c, cmd::restart_application); }, Lane::restart},
    {"write_update_log", [](const Call& c) { return run_command(c, cmd::write_update_log, Text{"logData"}); }},
    {"get_current_app_info", [](const Call& c) { return run_command(c, cmd::get_current_app_info); }},
    {"check_build_environment", [](const Call& c) { return run_command(c, cmd::check_build_environment); },
     Lane::blocking},
    {"npm_install_dependencies",
     [](const Call& c) {
         return run_command(c, cmd::npm_install_dependencies, ApplicationHandle{}, Text{"projectPath"},
                            OptionalFlag{"useChineseRegistry"}, OptionalTextList{"extraArgs"});
     },
     Lane::blocking},
    {"build_vue_project",
     [](const Call& c) {
         // Each optional flag has three states after decoding: no value, true and false. An
         // explicit false therefore stays distinct from a flag the page did not send.
         return run_command(c, cmd::build_vue_project, ApplicationHandle{}, Text{"projectPath"},
                            OptionalFlag{"useChineseRegistry"}, OptionalText{"buildMode"},
                            OptionalFlag{"enableChunking"}, OptionalFlag{"useNodeModulesCache"},
                            OptionalFlag{"keepLogVisible"}, OptionalFlag{"showDetailedProgress"});
     },
     Lane::blocking},
    {"get_component_templates",
     [](const Call& c) { return run_command(c, cmd::get_component_templates, TextList{"componentTypes"}); }},
    {"get_available_components", [](const Call& c) { return run_command(c, cmd::get_available_components); }},
    {"get_npm_cache_stats", [](const Call& c) { return run_command(c, cmd::get_npm_cache_stats); }},
    {"clear_npm_cache", [](const Call& c) { return run_command(c, cmd::clear_npm_cache); }},
    {"save_build_result",
     [](const Call& c) { return run_command(c, cmd::save_build_result, Text{"distPath"}, Text{"projectName"}); }},
    {"copy_build_result",
     [](const Call& c) { return run_command(c, cmd::copy_build_result, Text{"distPath"}, Text{"targetPath"}); }},
    {"cleanup_build_temp",
     [](const Call& c) { return run_command(c, cmd::cleanup_build_temp, TextList{"tempPaths"}); }},
});

// Every command name is 11 to 26 bytes long; others are refused unread.
constexpr std::size_t kShortestName = 11;
// The bounds come from the rows: extract_zip has 11 bytes and open_directory_in_explorer has 26. A
// new row with a shorter or longer name needs its bound moved too, or find_command returns null
// for it although the row exists.
constexpr std::size_t kLongestName = 26;

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run of the program
// and the caller must not free it.
const CommandRow* find_command(std::string_view name) {
    if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
    for (const CommandRow& row : kCommands) {
        // The whole name has to match: save_project_file, at 17 bytes, is not taken for
        // save_project_file_piece, at 23. If two rows shared a name, the earlier one would win.
        if (row.name.size() == name.size() && row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace orvane::ipc
