/*
 * Points the temp folder at a scratch directory and checks that private_temp_root makes or reuses
 * one folder per user there, with mode 0700, and fails when a link or plain file holds its name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths/temp_root.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

fs::path expected_root(const ScratchDir& scratch) { return scratch.path() / ("orvane-" + std::to_string(::getuid())); }

mode_t mode_of(const fs::path& p) {
    // Zeroed first, so a failed lstat reads as mode 0 and fails the 0700 checks. lstat reports on
    // a link itself, not its target.
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(TempRoot, IsCreatedPrivateAndReused) {
    ScratchDir scratch;
    TempFolderOverride temp(scratch.path());
    const auto first = orvane::paths::private_temp_root();
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, expected_root(scratch));
    EXPECT_EQ(mode_of(*first), 0700u);
    const auto again = orvane::paths::private_temp_root();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *first);
}

TEST(TempRoot, AnOpenFolderOfOursIsTightened) {
    ScratchDir scratch;
    TempFolderOverride temp(scratch.path());
    // The mode is set by a separate chmod, since the umask would narrow what create_directory
    // gives.
    fs::create_directory(expected_root(scratch));
    ::chmod(expected_root(scratch).c_str(), 0777);
    ASSERT_TRUE(orvane::paths::private_temp_root().ok());
    EXPECT_EQ(mode_of(expected_root(scratch)), 0700u);
}

TEST(TempRoot, ALinkOrAFileInItsPlaceIsRefused) {
    ScratchDir scratch;
    TempFolderOverride temp(scratch.path());
    fs::create_directory(scratch / "elsewhere");
    fs::create_directory_symlink(scratch / "elsewhere", expected_root(scratch));
    const auto linked = orvane::paths::private_temp_root();
    EXPECT_FALSE(linked.ok());
    // Removes the link, not the folder behind it, which frees the name for the file.
    fs::remove(expected_root(scratch));
    write_file(expected_root(scratch), "");
    EXPECT_FALSE(orvane::paths::private_temp_root().ok());
}

}  // namespace
