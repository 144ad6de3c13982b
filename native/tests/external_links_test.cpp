/*
 * Checks that open_external_address hands web and mail addresses to the desktop's opener and
 * refuses the other strings tried here. The fixture puts a shell script named xdg-open first on
 * PATH; the script appends a line per start to a record file, which the tests compare with the
 * text they expect. The opener may still be running when the call returns, so the record is read
 * by polling.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "host/external_links.h"
#include "scratch.h"

namespace {

// A recording stand-in for the desktop's opener first on PATH: one line per start, the number
// of arguments and the arguments.
class ExternalLinks : public ::testing::Test {
protected:
    void SetUp() override {
        saved_path_ = getenv("PATH");
        write_file(scratch_ / "bin/xdg-open",
                   "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> '" + record().string() + "'\n");
        chmod((scratch_ / "bin/xdg-open").c_str(), 0755);
        setenv("PATH", ((scratch_ / "bin").string() + ":" + saved_path_).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

    std::filesystem::path record() const { return scratch_ / "opened"; }

    // The stand-in runs detached: wait for its line.
    std::string recorded_after(size_t lines) const {
        // Up to 300 waits of 50 ms, about 15 seconds; then the text is returned as it stands, so a
        // missing line fails the comparison instead of hanging.
        for (int i = 0; i < 300; ++i) {
            const std::string text = read_file(record());
            if (size_t(std::count(text.begin(), text.end(), '\n')) >= lines) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return read_file(record());
    }

    ScratchDir scratch_;
    std::string saved_path_;
};

}  // namespace

TEST_F(ExternalLinks, WebAndMailAddressesOpenAsOneArgument) {
    // A shell would split the space or run $(id); the recorded count of 1 shows the address
    // arrived whole.
    const std::string opened[] = {"http://127.0.0.1:8/a b", "HTTPS://example.org/docs?x=1&y=$(id)",
                                  "mailto:someone@example.org"};
    std::string expected;
    for (const std::string& address : opened) {
        const auto r = orvane::host::open_external_address(address);
        EXPECT_TRUE(r.ok()) << address << ": " << r.error();
        expected += "1|" + address + "\n";
        EXPECT_EQ(recorded_after(std::count(expected.begin(), expected.end(), '\n')), expected);
    }
}

TEST_F(ExternalLinks, OtherSchemesAreRefused) {
    for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "ftp://example.org/", "tel:123",
                                "-x http://example.org", "example.org", "", "orvane://localhost/"}) {
        const auto r = orvane::host::open_external_address(address);
        ASSERT_FALSE(r.ok()) << address;
        EXPECT_EQ(r.error(), "refused to open " + std::string(address) +
                                 " outside the program: only http, https and mailto addresses are opened");
    }
    // The whole record is compared, so a line left by a refused address before this one fails the
    // test.
    ASSERT_TRUE(orvane::host::open_external_address("https://example.org/last").ok());
    EXPECT_EQ(recorded_after(1), "1|https://example.org/last\n");
}
