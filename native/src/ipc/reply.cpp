#include "ipc/reply.h"

#include "ipc/call_text.h"

namespace orvane::ipc {

Answer to_answer(Result<DocumentText> result) {
    if (!result) return Answer::failure(result.error());
    std::string& text = result->text;
    std::string_view document = text;
    if (document.starts_with("\xEF\xBB\xBF")) document.remove_prefix(3);
    if (!is_plain_json_text(document)) return Answer::success(json_text(nlohmann::json{{"content", std::move(text)}}));
    constexpr std::string_view head = R"({"document":)";
    std::string reply;
    reply.reserve(head.size() + document.size() + 1);
    reply.append(head).append(document).push_back('}');
    return Answer::success(std::move(reply));
}

}  // namespace orvane::ipc
