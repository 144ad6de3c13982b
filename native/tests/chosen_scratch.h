#pragma once

#include "commands/write_grants.h"
#include "scratch.h"

// A scratch folder as the user would have chosen it in the folder dialog, the program's data
// folders kept in another: for tests that write through the commands the page sends.
class ChosenScratchDir : public ScratchDir {
public:
    ChosenScratchDir() { orvane::commands::grant_chosen_folder(path().string()); }

private:
    ScratchDir program_data_;
    DataFoldersOverride folders_{program_data_.path()};
};
