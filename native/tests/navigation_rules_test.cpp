/*
 * Checks two pure decisions about where the web view may go: one on a requested address before it
 * loads, one on a load of the top-level page. Each table row holds the inputs and the expected
 * verdict, and one parameterised test body per table passes them to the judge. The two tables
 * belong together: https, data and blob addresses pass the first judge, which isn't told whether a
 * frame asked, and are refused by the second as top-level pages.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "host/navigation_rules.h"

namespace {

using orvane::host::ActionVerdict;
using orvane::host::LoadVerdict;

// Rows are filled by position, so the order of the fields is part of every row below.
struct ActionCase {
    const char* name;
    const char* uri;
    bool editor_shown;
    ActionVerdict verdict;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failure would print the raw bytes of the row.
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class NavigationAction : public ::testing::TestWithParam<ActionCase> {};

TEST_P(NavigationAction, IsJudgedBeforeAnythingLoads) {
    const ActionCase& c = GetParam();
    EXPECT_EQ(orvane::host::judge_navigation_action(c.uri, c.editor_shown), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationAction,
    ::testing::Values(
        ActionCase{"EditorsOwnPage", "orvane://localhost/index.html", true, ActionVerdict::let_through},
        ActionCase{"OwnOriginBare", "orvane://localhost", true, ActionVerdict::let_through},
        ActionCase{"LookalikeOrigin", "orvane://localhost.example.org/", true, ActionVerdict::refuse_unknown},
        ActionCase{"LookalikeOriginWithCredentials", "orvane://localhost@evil/", true, ActionVerdict::refuse_unknown},
        ActionCase{"BlankBeforeTheEditor", "about:blank", false, ActionVerdict::let_through},
        ActionCase{"BlankOnceShown", "about:blank", true, ActionVerdict::refuse_about},
        ActionCase{"SrcdocOnceShown", "about:srcdoc", true, ActionVerdict::refuse_about},
        ActionCase{"BlankWithFragment", "about:blank#top", true, ActionVerdict::refuse_about},
        ActionCase{"AboutInCapitals", "ABOUT:BLANK", true, ActionVerdict::refuse_about},
        ActionCase{"OtherAboutPage", "about:config", true, ActionVerdict::refuse_about},
        ActionCase{"DataForAFrame", "data:text/html,x", true, ActionVerdict::let_through},
        ActionCase{"BlobForAFrame", "blob:orvane://localhost/1234", true, ActionVerdict::let_through},
        ActionCase{"WebPageForAFrame", "https://example.org/", true, ActionVerdict::let_through},
        ActionCase{"Mailto", "mailto:someone@example.org", true, ActionVerdict::open_outside},
        ActionCase{"MailtoInCapitals", "MAILTO:someone@example.org", true, ActionVerdict::open_outside},
        ActionCase{"File", "file:///etc/passwd", true, ActionVerdict::refuse_unknown},
        ActionCase{"Script", "javascript:alert(1)", true, ActionVerdict::refuse_unknown},
        ActionCase{"NoScheme", "", true, ActionVerdict::refuse_unknown}),
    [](const auto& info) { return std::string(info.param.name); });

struct LoadCase {
    const char* name;
    const char* uri;
    bool editor_shown;
    // Three bools stand side by side: swapping two in a row still compiles and quietly tests
    // another case.
    bool reload;
    bool page_guards_reloads;
    LoadVerdict verdict;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class TopLevelLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(TopLevelLoad, LeavesTheEditorOnlyWithThePagesConsent) {
    const LoadCase& c = GetParam();
    EXPECT_EQ(orvane::host::judge_top_level_load(c.uri, c.editor_shown, c.reload, c.page_guards_reloads), c.verdict);
}

// Once the editor is shown, its own address goes on only as a reload with the page's guard off:
// (true, true, false) passes, while (true, false, false) and (true, true, true) are refused. A
// foreign address is refused whatever the flags, even before the editor is shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, TopLevelLoad,
    ::testing::Values(
        LoadCase{"FirstLoad", "orvane://localhost/index.html", false, false, false, LoadVerdict::go_on},
        LoadCase{"EditorAgain", "orvane://localhost/", true, false, false, LoadVerdict::refuse_editor_load},
        LoadCase{"EditorAgainByAForm", "orvane://localhost/?q=1", true, false, true, LoadVerdict::refuse_editor_load},
        LoadCase{"ReloadThePageAgreedTo", "orvane://localhost/index.html", true, true, false, LoadVerdict::go_on},
        LoadCase{"ReloadWhileThePageGuards", "orvane://localhost/index.html", true, true, true,
                 LoadVerdict::refuse_editor_load},
        LoadCase{"ForeignPage", "https://example.org/", true, false, false, LoadVerdict::refuse_elsewhere},
        LoadCase{"ForeignReload", "https://example.org/", true, true, false, LoadVerdict::refuse_elsewhere},
        LoadCase{"ForeignBeforeTheEditor", "https://example.org/", false, false, false, LoadVerdict::refuse_elsewhere},
        LoadCase{"DataPage", "data:text/html,x", true, false, false, LoadVerdict::refuse_elsewhere},
        LoadCase{"BlobPage", "blob:orvane://localhost/1234", true, false, false, LoadVerdict::refuse_elsewhere}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
