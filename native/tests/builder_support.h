#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/event_sink.h"
#include "scratch.h"

namespace orvane::testing {

namespace fs = std::filesystem;

inline void write_script(const fs::path& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// Makes `folder` the whole PATH for the lifetime of the object, so that only
// the fake programs in it can be found.
class PathOnly {
public:
    explicit PathOnly(const fs::path& folder) {
        const char* old = std::getenv("PATH");
        if (old) old_ = old;
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~PathOnly() {
        if (old_) ::setenv("PATH", old_->c_str(), 1);
        else ::unsetenv("PATH");
    }

private:
    std::optional<std::string> old_;
};

// Keeps every event it is handed, in order.
class RecordingSink : public ipc::EventSink {
public:
    Status emit(std::string_view event, const nlohmann::json& payload) override {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(event), payload);
        return nullptr;
    }
    // The "build-log" lines as "type|message".
    std::vector<std::string> build_log() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> lines;
        for (const auto& [event, payload] : events_)
            if (event == "build-log")
                lines.push_back(payload.at("type").get<std::string>() + "|" + payload.at("message").get<std::string>());
        return lines;
    }
    std::vector<std::pair<std::string, nlohmann::json>> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, nlohmann::json>> events_;
};

}  // namespace orvane::testing
