/*
 * Checks how a GPU is judged emulated from the entries of a device folder and the value of Mesa's
 * software switch. Each Case puts at most one empty file in a fresh scratch folder and compares
 * the verdict for that folder and switch. A separate test covers a folder that does not exist.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "host/paint_policy.h"
#include "scratch.h"

namespace {

struct Case {
    const char* name;
    const char* node;             // a file put in the device folder, or none
    const char* always_software;  // Mesa's switch, or unset
    bool emulated;
};

// gtest finds this by argument-dependent lookup and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PaintPolicy : public ::testing::TestWithParam<Case> {};

TEST_P(PaintPolicy, TellsAnEmulatedGpuFromTheDeviceFolderAndMesasSwitch) {
    const Case& c = GetParam();
    ScratchDir dri;
    if (c.node) write_file(dri / c.node, "");
    EXPECT_EQ(orvane::host::gpu_is_emulated(dri.path(), c.always_software), c.emulated);
}

// With renderD128 present the switch alone decides: 1 and yes give emulated, while 0, false, empty
// and unset do not.
INSTANTIATE_TEST_SUITE_P(Cases, PaintPolicy,
                         ::testing::Values(Case{"RenderNode", "renderD128", nullptr, false},
                                           Case{"OnlyADisplayNode", "card0", nullptr, true},
                                           Case{"EmptyFolder", nullptr, nullptr, true},
                                           Case{"SoftwareAsked", "renderD128", "1", true},
                                           Case{"SoftwareSwitchOff", "renderD128", "0", false},
                                           Case{"SoftwareSwitchFalse", "renderD128", "false", false},
                                           Case{"SoftwareSwitchYes", "renderD128", "yes", true},
                                           Case{"SoftwareSwitchEmpty", "renderD128", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PaintPolicyFolder, AMissingDeviceFolderMeansNoGpu) {
    ScratchDir scratch;
    EXPECT_TRUE(orvane::host::gpu_is_emulated(scratch / "no-such-folder", nullptr));
}

}  // namespace
