/*
 * Checks the update log, the description of the running program and the lookup of its path. Log
 * times are passed in as fixed UTC instants, and the time zone of the process is changed for one
 * test to show that neither the file name nor the heading follows local time. The rest works on
 * files in a scratch folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/utsname.h>
#include <time.h>

#include "commands/auto_update.h"
#include "update_test_support.h"

namespace {

using namespace orvane::commands;
using namespace update_test;
using orvane::Result;

// tm counts years from 1900 and months from 0. timegm reads the fields as UTC, whereas mktime
// would apply the TZ that ZoneOverride changes.
std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return std::chrono::system_clock::from_time_t(timegm(&t));
}

// A time zone for the life of the object.
class ZoneOverride {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // tzset then makes the C library take up the new zone.
    explicit ZoneOverride(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneOverride() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all; the destructor then removes the variable, because an empty
    // TZ is a setting of its own.
    std::optional<std::string> old_;
};

// With local time the first entry would land in the file of 16 December. Entries of one UTC day
// are appended to the same file, and the next day starts another.
TEST(WriteUpdateLog, AppendsDatedEntriesInUtcWhateverTheLocalZone) {
    ScratchDir scratch;
    const ZoneOverride zone("CST-8");  // eight hours ahead: 00:30 there is 16:30 UTC of the day before
    const fs::path data_home = scratch / "data";

    ASSERT_TRUE(
        append_update_log("{\"event\":\"install\"}\nsecond line", data_home, utc(2026, 12, 15, 16, 30, 0)).ok());
    ASSERT_TRUE(append_update_log("again", data_home, utc(2026, 12, 15, 23, 59, 59)).ok());
    ASSERT_TRUE(append_update_log("next day", data_home, utc(2026, 12, 16, 0, 0, 1)).ok());

    EXPECT_EQ(read_file(data_home / "Orvane/logs/update_20261215.log"),
              "\n========== 2026-12-15 16:30:00 ==========\n{\"event\":\"install\"}\nsecond line\n"
              "\n========== 2026-12-15 23:59:59 ==========\nagain\n");
    EXPECT_EQ(read_file(data_home / "Orvane/logs/update_20261216.log"),
              "\n========== 2026-12-16 00:00:01 ==========\nnext day\n");
}

TEST(WriteUpdateLog, FolderThatCannotBeMadeIsReported) {
    ScratchDir scratch;
    // A file in the folder's place makes the creation fail even for root, whom permission bits
    // would not stop.
    write_file(scratch / "data", "a file where the folder belongs");
    Result<bool> r = append_update_log("x", scratch / "data", std::chrono::system_clock::now());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("创建日志目录失败: ")) << r.error();
}

TEST(GetCurrentAppInfo, ReportsTheExecutableAndThisPlatform) {
    ScratchDir scratch;
    const fs::path executable = scratch / "orvane";
    write_file(executable, "12345");
    const auto written = utc(2026, 1, 2, 3, 4, 5);
    fs::last_write_time(executable, std::chrono::file_clock::from_sys(written));
    struct utsname machine {};
    ::uname(&machine);

    Result<AppInfo> info = app_info_of(executable);
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info->executable_path, executable.string());
    EXPECT_EQ(info->app_directory, scratch.path().string());
    EXPECT_EQ(info->file_size, 5u);
    EXPECT_EQ(info->modified_time, uint64_t(std::chrono::system_clock::to_time_t(written)));
    EXPECT_EQ(info->platform, "linux");
    EXPECT_EQ(info->architecture, machine.machine);

    // A missing executable is no error: the paths are still reported, with size and time as 0. The
    // keys come out in alphabetical order.
    Result<AppInfo> missing = app_info_of(scratch / "gone");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(to_json(*missing).dump(), R"({"app_directory":")" + scratch.path().string() + R"(","architecture":")" +
                                            machine.machine + R"(","executable_path":")" + (scratch / "gone").string() +
                                            R"(","file_size":0,"modified_time":0,"platform":"linux"})");
}

// Depends on the name of the test binary, so renaming that target breaks this check.
TEST(CurrentExecutable, IsThisProgram) {
    Result<fs::path> self = current_executable();
    ASSERT_TRUE(self.ok()) << self.error();
    EXPECT_EQ(self->filename(), "native_tests");
}

}  // namespace
