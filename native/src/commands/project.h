#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "ipc/reply.h"

namespace orvane::commands {

Status save_project_file(std::string file_path, std::string content);
// The same file in pieces sent one after another, so that no single call carries all of a large
// text: the file is replaced when the `last` piece is written. The `first` piece answers the
// save's id, which each later piece carries as `save_id`; a piece of a save of the file that
// another save has overtaken fails. Later pieces may be sent before the earlier ones are answered:
// each then carries its `index` (1, 2, ...) and is written in that order, whatever order they
// are read in; the last is sent once all the others are answered. A piece with `kept_text` is
// its content followed by the text the page keeps with the host under that id
// (keep_project_text); a text not kept fails the save.
Result<std::string> save_project_file_piece(std::string file_path, std::string content, bool first, bool last,
                                            std::optional<std::string> save_id, std::optional<std::uint32_t> index,
                                            std::optional<std::string> kept_text = std::nullopt);
// A piece of a text kept for later saves under `text_id`: the `first` begins it afresh.
Status keep_project_text(std::string text_id, std::string content, bool first);
Status forget_project_texts(std::vector<std::string> text_ids);
// The page's pieced save `save_id` of the file ended before its last piece: its partial file goes.
Status abandon_project_file_save(std::string file_path, std::string save_id);
// With `within_folder`, a file whose real path lies outside that folder's is refused unread.
Result<nlohmann::json> read_project_file(std::string file_path, std::optional<std::string> within_folder);
// The same file for the project's open: its JSON value when it is one (document_reply), else its
// text as read_project_file answers it.
Result<ipc::JsonText> read_project_document(std::string file_path);

// The dialogs answer the chosen path or null; they never fail. Each opens in `start_folder`, else
// in the home folder.
Result<std::optional<std::string>> save_project_dialog(std::optional<std::string> default_name,
                                                       std::optional<std::string> start_folder);
Result<std::optional<std::string>> save_file_dialog(std::optional<std::string> default_name,
                                                    std::optional<std::string> filter_name,
                                                    std::optional<std::vector<std::string>> filter_extensions,
                                                    std::optional<std::string> title,
                                                    std::optional<std::string> start_folder);
Result<std::optional<std::string>> open_project_dialog(std::optional<std::string> start_folder);
Result<std::optional<std::string>> select_folder_dialog(std::optional<std::string> title,
                                                        std::optional<std::string> start_folder);

}  // namespace orvane::commands
