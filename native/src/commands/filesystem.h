#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace orvane::commands {

using ByteBuffer = std::vector<std::uint8_t>;

// One name of a file in a folder: no separator, no NUL, not "." or "..", no drive prefix.
bool is_plain_file_name(std::string_view name);

Result<std::string> create_temp_dir();
// `folder` (resolved) is one create_temp_dir makes directly in `root` (resolved): its name is the
// prefix and kTempDirNameLength letters or digits.
bool is_made_temp_dir(const std::filesystem::path& folder, const std::filesystem::path& root);
inline constexpr std::string_view kTempDirPrefix = "orvane_";
inline constexpr std::size_t kTempDirNameLength = 10;
Result<bool> check_file_exists(std::string file_path);
Result<std::string> save_blob_to_temp(ByteBuffer blob_data, std::string filename);
Status save_blob_to_file(ByteBuffer blob_data, std::string file_path);
Status create_directory(std::string dir_path);
Status write_text_file(std::string file_path, std::string content);
Result<std::vector<std::string>> read_directory(std::string dir_path);
// The file's bytes in base64, for files that are not text (pictures); with
// `within_folder`, only a file whose real path lies inside that folder's.
Result<std::string> read_binary_file(std::string file_path, std::optional<std::string> within_folder);
Status extract_zip(std::string zip_path, std::string extract_to);
Status open_directory_in_explorer(std::string dir_path);
Status open_directory_in_vscode(std::string dir_path);

}  // namespace orvane::commands
