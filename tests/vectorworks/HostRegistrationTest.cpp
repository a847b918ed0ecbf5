// registerAppRequest and the client version taken from the palette name.

#include "VectorworksHostFixture.h"

namespace vwtest {
namespace {

using ::testing::ElementsAre;

// Checks the scripts that a registerAppRequest call makes the plug-in run in the page. One test
// fixes the three session storage scripts and their order over repeated calls. The parameterized
// one varies the palette name and reads the version back from the third script. Both open the page
// first, make the call, then compare the recorded script texts.
class HostRegistrationTest : public VectorworksHostTest {};

TEST_F(HostRegistrationTest, RunsThreeStorageScriptsInOrderEachCall) {
    OpenPage();
    Call("registerAppRequest");
    Call("registerAppRequest", {json("ignored")});
    // The second call passes an argument that must change nothing. Six scripts in total show that
    // a repeated call sends the full set again.
    const std::vector<std::string> once = {
        "sessionStorage.setItem('ParentAppVersion', 'VW 2025');",
        "sessionStorage.setItem('ParentAppOS', 'Windows');",
        "sessionStorage.setItem('TavroPluginClientVersion', '2.0.0.2');",
    };
    EXPECT_THAT(Scripts(), ElementsAre(once[0], once[1], once[2], once[0], once[1], once[2]));
}

struct VersionCase {
    const char* name;
    const char* paletteName;
    const char* clientVersion;
};

class ClientVersionTest : public VectorworksHostTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ClientVersionTest, IsWhatFollowsTheFirstVectorworksAndASpace) {
    OpenPage(std::string(GetParam().paletteName));
    EXPECT_EQ(Host().PaletteTitle(), GetParam().paletteName);
    Call("registerAppRequest");
    // The index below needs a third script, so a wrong count has to end the test here.
    ASSERT_EQ(Scripts().size(), 3u);
    EXPECT_EQ(Scripts()[2], std::string("sessionStorage.setItem('TavroPluginClientVersion', '") +
                                GetParam().clientVersion + "');");
}

// The version is cut after the first marker: "Vectorworks Vectorworks 2" leaves "Vectorworks 2".
// Without a match the third script still runs, with an empty value. In the last case the script
// holds 2\'x, which JavaScript reads as 2'x.
INSTANTIATE_TEST_SUITE_P(
    PaletteNames, ClientVersionTest,
    ::testing::Values(VersionCase{"Plain", "Tavro for Vectorworks 3.1.4", "3.1.4"},
                      // nothing after the version is trimmed
                      VersionCase{"TextAfterVersion", "Tavro for Vectorworks 3.1 beta ", "3.1 beta "},
                      VersionCase{"TwiceTakesTheFirst", "Vectorworks Vectorworks 2", "Vectorworks 2"},
                      VersionCase{"EndsWithMarker", "Tavro for Vectorworks ", ""},
                      // the match is exact, letter case included
                      VersionCase{"OtherCase", "Tavro for VECTORWORKS 2", ""},
                      VersionCase{"NoSpace", "Tavro for Vectorworks", ""},
                      // an apostrophe reaches the page as the same text
                      VersionCase{"Apostrophe", "Tavro for Vectorworks 2'x", "2\\'x"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vwtest
