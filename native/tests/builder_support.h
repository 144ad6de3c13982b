#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/event_sink.h"

namespace orvane::testing {

namespace fs = std::filesystem;

// A fresh folder below the system temporary folder, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "orvane-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& rest) const { return path_ / rest; }

private:
    fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    void emit(std::string_view event, const nlohmann::json& payload) override {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(event), payload);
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
