#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace orvane::commands {

// Texts a page hands the host ahead of its saves, each under an id of the page's own: a later save
// names a kept text where it would carry it, so a large project's windows that did not change do
// not cross again. Memory only; together they cost the host at most kKeptTextBytesAtMost bytes
// (kept_text_cost: content, id and bookkeeping) and number at most kKeptTextsAtMost, the text used
// longest ago giving way first past either, and a save naming a text given way fails with
// kTextNotKeptText (the page then sends it whole).

// `first` begins the text `id` afresh (replacing one kept under it); a later piece adds to it.
// A later piece of a text not kept (never begun, given way, forgotten) fails with kTextNotKeptText.
Status keep_text_piece(const std::string& id, std::string_view piece, bool first);

// The text kept under `id`, or null. It stands as it is while held, whatever comes to `id` later.
std::shared_ptr<const std::string> kept_text(const std::string& id);

// The texts under `ids` go; ids not kept are passed over.
void forget_texts(const std::vector<std::string>& ids);

// What all kept texts cost the host together.
std::size_t kept_text_bytes();

// What a text of `content_bytes` kept under `id` costs the host: its content, its id (held twice:
// by the table and by the order of use) and the bookkeeping around them, so that texts without
// content still count.
std::size_t kept_text_cost(std::string_view id, std::size_t content_bytes);

inline constexpr std::size_t kKeptTextBytesAtMost = std::size_t{128} << 20;
// The page keeps one text for each window of a project not shown, and a project holds tens of
// windows, rarely hundreds: a few thousand leave room for the largest while a page that keeps
// texts without end cannot make the table's order of use grow without end. Past it a window's
// text only crosses with the save again.
inline constexpr std::size_t kKeptTextsAtMost = 4096;
// The table's entry, the order of use's node, the text's shared holder and their allocations,
// rounded up.
inline constexpr std::size_t kKeptTextBookkeepingBytes = 256;
// An id: 1 to 64 of A-Z, a-z, 0-9, "-" and "_".
inline constexpr std::size_t kTextIdLengthAtMost = 64;

inline constexpr std::string_view kTextNotKeptText = "要写入的文本已不在内存中";
inline constexpr std::string_view kTextTooLargeText = "文本超出了可以保留的大小";
inline constexpr std::string_view kBadTextIdText = "文本标识无效";

}  // namespace orvane::commands
