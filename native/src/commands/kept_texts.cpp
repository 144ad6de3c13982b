/*
 * Keeps texts in g_texts and their order of use in g_by_use, with g_bytes as the running sum of
 * their costs. keep_text_piece builds texts up and evicts from the front of the order, while
 * kept_text shares one out and moves it to the back. The three change together under g_mutex,
 * which erase and used expect their caller to hold.
 */
#include "commands/kept_texts.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <unordered_map>

namespace orvane::commands {
namespace {

struct KeptText {
    std::shared_ptr<std::string> bytes;
    // its place in g_by_use
    std::list<std::string>::iterator use;
};

std::mutex g_mutex;
std::unordered_map<std::string, KeptText> g_texts;
// the ids, used longest ago in front
std::list<std::string> g_by_use;
std::size_t g_bytes = 0;

bool is_text_id(const std::string& id) {
    return !id.empty() && id.size() <= kTextIdLengthAtMost && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

void erase(std::unordered_map<std::string, KeptText>::iterator at) {
    // Comes first, as the cost is worked out from the entry about to go.
    g_bytes -= kept_text_cost(at->first, at->second.bytes->size());
    g_by_use.erase(at->second.use);
    g_texts.erase(at);
}

// Splicing relinks the node without copying it, so the iterator stored in the entry stays valid.
void used(KeptText& text) { g_by_use.splice(g_by_use.end(), g_by_use, text.use); }

}  // namespace

std::size_t kept_text_cost(std::string_view id, std::size_t content_bytes) {
    // An id of 4 characters with 100 bytes of content costs 100 + 8 + 256 = 364.
    return content_bytes + 2 * id.size() + kKeptTextBookkeepingBytes;
}

Status keep_text_piece(const std::string& id, std::string_view piece, bool first) {
    if (!is_text_id(id)) return fail(std::string(kBadTextIdText));
    std::lock_guard lock(g_mutex);
    auto at = g_texts.find(id);
    if (first && at != g_texts.end()) {
        erase(at);
        at = g_texts.end();
    }
    if (at == g_texts.end()) {
        if (!first) return fail(std::string(kTextNotKeptText));
        // The id goes into the order first, so that std::prev(end()) is its node when the entry is
        // made.
        g_by_use.push_back(id);
        at = g_texts.emplace(id, KeptText{std::make_shared<std::string>(), std::prev(g_by_use.end())}).first;
        g_bytes += kept_text_cost(id, 0);
    }
    KeptText& text = at->second;
    // A text that alone fits the limit and is moved to the back cannot be evicted by the loop
    // below: the others go first.
    if (kept_text_cost(id, text.bytes->size() + piece.size()) > kKeptTextBytesAtMost) {
        erase(at);
        return fail(std::string(kTextTooLargeText));
    }
    // a save writing the text meanwhile keeps what it was handed
    if (text.bytes.use_count() > 1) text.bytes = std::make_shared<std::string>(*text.bytes);
    text.bytes->append(piece);
    g_bytes += piece.size();
    used(text);
    while (g_bytes > kKeptTextBytesAtMost || g_texts.size() > kKeptTextsAtMost) erase(g_texts.find(g_by_use.front()));
    return nullptr;
}

std::shared_ptr<const std::string> kept_text(const std::string& id) {
    std::lock_guard lock(g_mutex);
    const auto at = g_texts.find(id);
    if (at == g_texts.end()) return nullptr;
    used(at->second);
    // The caller's share raises the use count, which makes keep_text_piece copy before it appends.
    return at->second.bytes;
}

void forget_texts(const std::vector<std::string>& ids) {
    std::lock_guard lock(g_mutex);
    for (const std::string& id : ids)
        if (const auto at = g_texts.find(id); at != g_texts.end()) erase(at);
}

std::size_t kept_text_bytes() {
    std::lock_guard lock(g_mutex);
    return g_bytes;
}

}  // namespace orvane::commands
