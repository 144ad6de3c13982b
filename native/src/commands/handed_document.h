#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::commands {

// A project's text handed to the page at an address of the program's own scheme, so that its
// bytes reach the page without the message channel and the page's engine parses them as it loads
// a response. Only the text handed over last is held, and only until it is fetched once or
// kHandedDocumentLifetime has passed: each hand-over lets go of the one before. The address is
// kHandedDocumentPath followed by 32 hex digits of 128 random bits, never the file's name.

// The address's path for `text`, taken over; or nothing, `text` left as it is, when no random
// token could be drawn.
std::optional<std::string> hand_over_document(std::string&& text);

// The text at the address's path `path`, taken: a second take of the same path, a path never
// handed over, one that another hand-over replaced or one past its lifetime gives null. A path that
// is not the one handed over leaves that one where it is.
std::shared_ptr<const std::string> take_handed_document(
    std::string_view path, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

inline constexpr std::chrono::seconds kHandedDocumentLifetime{60};

}  // namespace orvane::commands
