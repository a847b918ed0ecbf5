// A whole session's scripts evaluated in Node.js: what the page ends up with.

#include "PageScriptEvaluator.h"
#include "VectorworksHostFixture.h"
#include "vwsim/DefaultViewImage.h"

namespace vwtest {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Runs the scripts of a session in Node.js and compares the storage, globals and events they leave
// behind, not their texts. This catches quoting mistakes that a text comparison could repeat on
// both sides. The calls come first, since the evaluator is given the scripts the host has recorded
// by then.
class PageSessionTest : public VectorworksHostTest {};

TEST_F(PageSessionTest, PageHoldsWhatTheSessionSent) {
    auto& host = Host();
    host.RunMenuCommand();
    host.PageLoaded();
    Call("registerAppRequest");
    Call("getPreviewImage");
    Call("saveRenderedImage", {json("QUJD"), json(""), json("it's \"quoted\"")});
    // The answer has to be queued before the call that opens the dialog. The apostrophe in the
    // folder name must survive the trip through a script string.
    dialogs_.Push(vwsim::DialogAnswer::Confirm("C:\\Work\\O'Brien"));
    Call("setRenderingsFolder", {json("")});
    Call("openUrlExternalBrowser", {json("file:///x")});

    const auto page = tavro::testing::EvaluatePageScripts(host.GetRecords().scripts);
    EXPECT_THAT(page.errors, IsEmpty());
    EXPECT_THAT(page.globals, Contains("tavroIntegrator"));
    EXPECT_EQ(page.sessionStorage,
              json({{"ParentAppVersion", "VW 2025"}, {"ParentAppOS", "Windows"}, {"TavroPluginClientVersion", "2.0.0.2"}}));
    // The later folder choice overwrote the default folder the save reported.
    EXPECT_EQ(page.localStorage, json({{"renderDirectory", PageText(OnDrive("Work/O'Brien"))}}));

    // Five calls give only two events: the registration and both folder reports go to storage
    // instead.
    ASSERT_THAT(page.events, SizeIs(2));
    const auto png = vwsim::MakeViewImagePng();
    EXPECT_EQ(page.events[0], json({{"action", "BaseImageChanged"}, {"payload", {{"image", png}}}}));
    EXPECT_EQ(page.events[1],
              json({{"action", "DomainError"},
                    {"payload", "open url external browser error: Only http, https and mailto addresses can be "
                                "opened., location: 1102"}}));
}

TEST_F(PageSessionTest, DefaultFolderReachesThePageUnchanged) {
    OpenPage();
    Call("saveRenderedImage", {json("QUJD"), json(""), json("x")});
    const auto page = tavro::testing::EvaluatePageScripts(Scripts());
    // No folder was chosen here, so the value comes from the save alone.
    EXPECT_EQ(page.localStorage, json({{"renderDirectory", PageText(RenderingsFolder())}}));
}

}  // namespace
}  // namespace vwtest
