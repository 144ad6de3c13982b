#include "commands/project.h"

#include "commands/console.h"
#include "commands/file_io.h"
#include "common/utf8.h"

namespace orvane::commands {

Status save_project_file(std::string file_path, std::string content) {
    if (Status made = create_parent_folders(file_path); !made) return fail("创建目录失败: " + made.error());
    if (Status saved = replace_file_atomically(file_path, content); !saved) {
        return fail("保存文件失败: " + saved.error());
    }
    log_line("项目文件已保存: " + file_path);
    return nullptr;
}

Result<nlohmann::json> read_project_file(std::string file_path) {
    Result<std::string> text = read_whole_file(file_path);
    if (!text) return fail("读取文件失败: " + text.error());
    if (!is_valid_utf8(*text)) return fail("读取文件失败: stream did not contain valid UTF-8");
    log_line("项目文件已读取: " + file_path);
    return nlohmann::json{{"content", std::move(text).value()}};
}

}  // namespace orvane::commands
