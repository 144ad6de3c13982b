#include "commands/console.h"

#include <cstdio>
#include <string>

namespace orvane::commands {

void log_line(std::string_view text) {
    std::string line = "[Commands] ";
    line.append(text);
    line.push_back('\n');
    // One write per line keeps lines from concurrent commands whole.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace orvane::commands
