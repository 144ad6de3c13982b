#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::process {

struct Command {
    std::string program;  // a bare name is looked up on PATH; never run through a shell
    std::vector<std::string> args;
    std::filesystem::path working_dir;                     // empty: the caller's own
    std::vector<std::pair<std::string, std::string>> env;  // added to, or replacing, the inherited ones
};

// How a run ended. `started` false: the program never ran (start_error says
// why); `waited` false: the exit status could not be collected (wait_error).
struct Outcome {
    bool started = false;
    std::string start_error;
    bool waited = false;
    std::string wait_error;
    int exit_code = -1;  // 128 + signal number when the child was killed

    bool succeeded() const { return started && waited && exit_code == 0; }
};

// Receives each piece of standard output as soon as it is read.
using ChunkSink = std::function<void(std::string_view)>;
// Receives each whole standard-output line, "\n" and a "\r" before it removed.
using LineSink = std::function<void(std::string_view)>;

// Starts the command with standard input on /dev/null, reads standard output
// to its end while draining standard error (thrown away so the child never
// blocks on a full pipe), then waits for the child.
Outcome run(const Command& command, const ChunkSink& on_stdout);

// The same, handing standard output over line by line; each line is passed on
// before the next read.
Outcome run_lines(const Command& command, const LineSink& on_line);

// Splits a byte stream into lines: a line ends at "\n", which and a "\r" just
// before it are dropped; `finish` hands over a last line that had no "\n".
class LineSplitter {
public:
    explicit LineSplitter(LineSink sink) : sink_(std::move(sink)) {}
    void feed(std::string_view bytes);
    void finish();

private:
    LineSink sink_;
    std::string pending_;
};

}  // namespace orvane::process
