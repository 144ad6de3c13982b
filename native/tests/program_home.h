#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "scratch.h"

// A scratch home for the program: its data, cache and temp folders, so grants never reach the
// real ones. As a user's home folder, it holds them all.
struct ProgramHome {
    ScratchDir dir;
    DataFoldersOverride folders{dir.path()};
    TempFolderOverride tmp{dir.path() / "tmp"};
    ProgramHome() { std::filesystem::create_directories(dir / "tmp"); }
    std::filesystem::path temp_root() const { return dir / "tmp" / ("orvane-" + std::to_string(::getuid())); }
};
