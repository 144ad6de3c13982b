/*
 * Puts the command tag before a text and logs it at info level.
 */
#include "commands/console.h"

#include <string>

#include "common/log.h"

namespace orvane::commands {

void log_line(std::string_view text) {
    std::string line = "[Commands] ";
    line.append(text);
    log::line(log::Level::info, line);
}

}  // namespace orvane::commands
