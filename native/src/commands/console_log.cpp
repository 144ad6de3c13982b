/*
 * Builds the whole tagged line first, then writes it with one call and flushes, so it appears at
 * once.
 */
#include "commands/console_log.h"

#include <cstdio>
#include <string>

namespace orvane::commands {

void console_line(std::string_view text) {
    std::string line;
    line.reserve(kNativeLogTag.size() + text.size() + 1);
    line.append(kNativeLogTag).append(text).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace orvane::commands
