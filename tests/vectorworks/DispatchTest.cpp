// Defining tavroIntegrator in the page and dispatching page calls by name.

#include <cctype>

#include "TurkishLocale.h"
#include "VectorworksHostFixture.h"

namespace vwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

class DispatchTest : public VectorworksHostTest {};

TEST_F(DispatchTest, DefinesTheBridgeObjectThenItsEightFunctions) {
    auto& host = Host();
    host.RunMenuCommand();
    host.PageLoaded();
    EXPECT_THAT(host.GetRecords().scripts, ElementsAre("\n\t\t\ttavroIntegrator = {};\n\t"));
    EXPECT_THAT(host.GetRecords().registeredFunctions,
                ElementsAre("tavroIntegrator.getPreviewImage", "tavroIntegrator.saveRenderedImage",
                            "tavroIntegrator.saveRenderingAs", "tavroIntegrator.setRenderingsFolder",
                            "tavroIntegrator.openRenderingsFolder", "tavroIntegrator.openUrlExternalBrowser",
                            "tavroIntegrator.registerAppRequest", "tavroIntegrator.updatePlantAssociations"));
    // All of them with AddFunctionSync: the host makes their calls on its UI
    // thread, the one the SDK may be called from.
    EXPECT_THAT(host.GetRecords().asyncFunctions, IsEmpty());
    // The object exists in the page before any function is put on it.
    using vwsim::PageEntry;
    EXPECT_THAT(host.GetRecords().page,
                ElementsAre(PageEntry::Script("\n\t\t\ttavroIntegrator = {};\n\t"),
                            PageEntry::Registration("tavroIntegrator.getPreviewImage"),
                            PageEntry::Registration("tavroIntegrator.saveRenderedImage"),
                            PageEntry::Registration("tavroIntegrator.saveRenderingAs"),
                            PageEntry::Registration("tavroIntegrator.setRenderingsFolder"),
                            PageEntry::Registration("tavroIntegrator.openRenderingsFolder"),
                            PageEntry::Registration("tavroIntegrator.openUrlExternalBrowser"),
                            PageEntry::Registration("tavroIntegrator.registerAppRequest"),
                            PageEntry::Registration("tavroIntegrator.updatePlantAssociations")));
}

// Which handler a name reaches, seen from what it sends: the preview sends one
// BaseImageChanged event, the registration three storage scripts.
enum class Reached { kNothing, kPreview, kRegistration };

struct NameCase {
    const char* name;
    Reached reached;
};

std::string RowName(const std::string& text, size_t index) {
    std::string name;
    for (const char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_" + std::to_string(index);
}

class DispatchByNameTest : public VectorworksHostTest, public ::testing::WithParamInterface<NameCase> {
protected:
    void ExpectReached(const NameCase& row);
};

TEST_P(DispatchByNameTest, MatchesTheTextAfterTheFirstDotIgnoringCase) { ExpectReached(GetParam()); }

void DispatchByNameTest::ExpectReached(const NameCase& row) {
    auto& host = OpenPage();
    // An address first, so a call that wrongly reached the browser handler
    // would show as an opened address, not only as a script.
    host.CallFunction(row.name, {json("https://tavro.ai"), json("y"), json("z")});
    const auto& scripts = host.GetRecords().scripts;
    switch (row.reached) {
        case Reached::kNothing:
            EXPECT_THAT(scripts, IsEmpty());
            EXPECT_THAT(host.GetRecords().viewExports, IsEmpty());
            EXPECT_THAT(host.GetRecords().fileDialogs, IsEmpty());
            EXPECT_THAT(host.GetRecords().folderDialogs, IsEmpty());
            EXPECT_THAT(host.GetRecords().openedAddresses, IsEmpty());
            break;
        case Reached::kPreview:
            ASSERT_THAT(scripts, SizeIs(1));
            EXPECT_THAT(scripts[0], StartsWith(R"(window.dispatchWebViewEvent({"action":"BaseImageChanged")"));
            break;
        case Reached::kRegistration:
            ASSERT_THAT(scripts, SizeIs(3));
            EXPECT_THAT(scripts[0], StartsWith("sessionStorage.setItem('ParentAppVersion'"));
            break;
    }
    EXPECT_EQ(host.GetRecords().callsOffUiThread, 0);
    ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(
    Names, DispatchByNameTest,
    ::testing::Values(
        // letter case is ignored after the dot
        NameCase{"tavroIntegrator.getPreviewImage", Reached::kPreview},
        NameCase{"tavroIntegrator.GetPreviewImage", Reached::kPreview},
        NameCase{"TAVROINTEGRATOR.GETPREVIEWIMAGE", Reached::kPreview},
        // the text before the first dot is not looked at
        NameCase{"x.registerAppRequest", Reached::kRegistration},
        NameCase{".registerAppRequest", Reached::kRegistration},
        // no dot, a second dot, a longer or shorter name, and the registered
        // function without a handler: nothing runs
        NameCase{"getPreviewImage", Reached::kNothing},
        NameCase{"a.b.getPreviewImage", Reached::kNothing},
        NameCase{"tavroIntegrator.getPreviewImages", Reached::kNothing},
        NameCase{"tavroIntegrator.getPreview", Reached::kNothing},
        NameCase{"tavroIntegrator.", Reached::kNothing},
        NameCase{"tavroIntegrator.updatePlantAssociations", Reached::kNothing},
        // only ASCII letters fold: a letter that a Unicode fold would make
        // "i" or "s" is another name
        NameCase{"tavroIntegrator.getPrev\u0130ewImage", Reached::kNothing},   // İ, dotted capital I
        NameCase{"tavroIntegrator.getPrev\u0131ewImage", Reached::kNothing},   // ı, dotless small i
        NameCase{"tavroIntegrator.\u017FaveRenderedImage", Reached::kNothing}),  // ſ, long s
    [](const auto& info) { return RowName(info.param.name, info.index); });

// In a Turkish locale the C library's tolower does not make "I" an "i" (its
// small letter is "ı"): the names must match as they do everywhere else, and
// the Turkish letters still must not.
class TurkishLocaleDispatchTest : public DispatchByNameTest {};

TEST_P(TurkishLocaleDispatchTest, FoldsOnlyAsciiLetters) {
    TurkishLocale locale(BaseFolder().parent_path() / "locale");
    if (!locale.Unavailable().empty()) GTEST_SKIP() << locale.Unavailable();
    ExpectReached(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Names, TurkishLocaleDispatchTest,
    ::testing::Values(NameCase{"tavroIntegrator.GETPREVIEWIMAGE", Reached::kPreview},
                      NameCase{"tavroIntegrator.GetPreviewImage", Reached::kPreview},
                      NameCase{"x.REGISTERAPPREQUEST", Reached::kRegistration},
                      NameCase{"tavroIntegrator.getPrev\u0130ewImage", Reached::kNothing},
                      NameCase{"tavroIntegrator.getPrev\u0131ewImage", Reached::kNothing},
                      NameCase{"tavroIntegrator.GETPREV\u0131EWIMAGE", Reached::kNothing},
                      NameCase{"tavroIntegrator.\u017FaveRenderedImage", Reached::kNothing}),
    [](const auto& info) { return RowName(info.param.name, info.index); });

TEST_F(DispatchTest, CallBeforeFunctionsAreDefinedDoesItsWorkButSendsNothing) {
    auto& host = Host();
    host.RunMenuCommand();
    host.ClearRecords();
    Call("getPreviewImage");
    Call("registerAppRequest");
    EXPECT_THAT(host.GetRecords().scripts, IsEmpty());
    // The work itself ran: the view was exported into the cache folder.
    EXPECT_THAT(host.GetRecords().viewExports, SizeIs(1));
    EXPECT_TRUE(fs::exists(CacheFolder() / "TavroPreviewImage.png"));
}

TEST_F(DispatchTest, DefiningAgainRepeatsTheRegistration) {
    auto& host = Host();
    host.RunMenuCommand();
    host.PageLoaded();
    host.PageLoaded();
    EXPECT_THAT(host.GetRecords().scripts, SizeIs(2));
    EXPECT_THAT(host.GetRecords().registeredFunctions, SizeIs(16));
}

// The host's two kinds of page functions, seen from a plug-in of the tests'
// own that registers one of each and answers from which thread it was called.
TEST_F(DispatchTest, HostCallsSyncFunctionsOnItsUiThreadAndOthersOffIt) {
    auto& host = HostFor(TAVRO_THREAD_PROBE_PATH);
    host.RunMenuCommand();
    host.PageLoaded();
    EXPECT_THAT(host.GetRecords().registeredFunctions, ElementsAre("probe.async", "probe.sync"));
    EXPECT_THAT(host.GetRecords().asyncFunctions, ElementsAre("probe.async"));
    host.ClearRecords();
    host.CallFunction("probe.sync", {});
    host.CallFunction("probe.async", {});
    EXPECT_THAT(host.GetRecords().scripts, ElementsAre("ui thread", "other thread"));
    EXPECT_EQ(host.GetRecords().callsOffUiThread, 1);
}

}  // namespace
}  // namespace vwtest
