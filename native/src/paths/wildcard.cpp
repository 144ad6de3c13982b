/*
 * Matches by recursion: each call settles the first pattern item and passes the rest of both
 * strings on, a star trying every length it may take until one fits.
 */
#include "paths/wildcard.h"

namespace orvane::paths {

bool wildcard_match(std::string_view pattern, std::string_view text, char separator) {
    if (pattern.empty()) return text.empty();
    const bool separated = separator != '\0';
    if (pattern.starts_with("**") && separated) {
        std::string_view rest = pattern.substr(2);
        // "**/" also matches no component at all.
        if (rest.size() && rest.front() == separator && wildcard_match(rest.substr(1), text, separator)) return true;
        for (size_t i = 0; i <= text.size(); ++i)
            if (wildcard_match(rest, text.substr(i), separator)) return true;
        return false;
    }
    if (pattern.front() == '*') {
        for (size_t i = 0; i <= text.size(); ++i) {
            if (wildcard_match(pattern.substr(1), text.substr(i), separator)) return true;
            if (i < text.size() && separated && text[i] == separator) break;
        }
        return false;
    }
    if (text.empty()) return false;
    if (pattern.front() == '?') {
        if (separated && text.front() == separator) return false;
    } else if (pattern.front() != text.front()) {
        return false;
    }
    return wildcard_match(pattern.substr(1), text.substr(1), separator);
}

}  // namespace orvane::paths
