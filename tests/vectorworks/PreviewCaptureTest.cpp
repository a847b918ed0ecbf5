// getPreviewImage: the exported view's bytes in a BaseImageChanged event.

#include "VectorworksHostFixture.h"
#include "vwsim/DefaultViewImage.h"

namespace vwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Follows a preview capture from the exported file to the script that carries its bytes to the
// page. Tests open the page, set how the host's export or file calls behave, call getPreviewImage
// and compare the recorded scripts. A good capture gives one BaseImageChanged event, a failed one
// gives one DomainError, and a refused one gives nothing. The helpers here build the expected
// event and replace the exporter, and the two parameterized classes below inherit them.
class PreviewCaptureTest : public VectorworksHostTest {
protected:
    fs::path PreviewFile() const { return CacheFolder() / "TavroPreviewImage.png"; }

    static std::string ImageEventScript(const std::vector<unsigned char>& bytes) {
        std::string numbers;
        // The comma goes before each number but the first, so {0, 255, 10} becomes 0,255,10 and an
        // empty vector gives an empty array. std::to_string prints an unsigned char as a number,
        // not as a character.
        for (size_t i = 0; i < bytes.size(); ++i) numbers += (i ? "," : "") + std::to_string(bytes[i]);
        return R"(window.dispatchWebViewEvent({"action":"BaseImageChanged","payload":{"image":[)" + numbers +
               "]}});";
    }

    // The export writes these bytes instead of the default image.
    void ExportWrites(std::vector<unsigned char> bytes) {
        // The bytes are captured by value because the exporter runs later, during getPreviewImage,
        // when the parameter is gone. Returning 0 reports the export as done.
        Host().SetViewExporter([bytes](const fs::path& target) {
            // Building the string from iterators keeps zero bytes, which a C string would end at.
            WriteText(target, std::string(bytes.begin(), bytes.end()));
            return 0;
        });
    }
};

TEST_F(PreviewCaptureTest, SendsEveryByteOfTheExportedPng) {
    auto& host = OpenPage();
    Call("getPreviewImage");
    const std::vector<unsigned char> png = ReadBytes(PreviewFile());
    // The size check also guards the begin() + 4 below, which would run past the end of a shorter
    // file.
    ASSERT_GT(png.size(), 8u);
    EXPECT_THAT(std::vector<unsigned char>(png.begin(), png.begin() + 4), ElementsAre(137, 80, 78, 71));
    // The file on disk is compared with the default image first, so the script check after it
    // covers only the step from file to page.
    EXPECT_EQ(png, vwsim::MakeViewImagePng());
    EXPECT_THAT(Scripts(), ElementsAre(ImageEventScript(png)));

    ASSERT_THAT(host.GetRecords().viewExports, SizeIs(1));
    const auto& exported = host.GetRecords().viewExports[0];
    EXPECT_EQ(exported.targetPath, HostText(PreviewFile()));
    // The whole view (an empty rectangle), viewports updated, plug-in objects
    // not reset (the options' default would reset them), no georeferencing.
    const ViewRect& rect = exported.options.fExportRect;
    EXPECT_THAT((std::vector<ViewCoord>{rect.Top(), rect.Left(), rect.Bottom(), rect.Right()}),
                ElementsAre(0, 0, 0, 0));
    EXPECT_TRUE(exported.options.fUpdateVewports);
    EXPECT_FALSE(exported.options.fResetAllPlugIns);
    EXPECT_FALSE(exported.options.fExportGeoreferencing);
}

// These values break careless conversions: 0 ends a C string, 255 turns negative as a signed char,
// and 10 is a line feed that text mode file access may alter.
TEST_F(PreviewCaptureTest, ByteValues) {
    OpenPage();
    ExportWrites({0, 255, 10});
    Call("getPreviewImage");
    EXPECT_THAT(Scripts(), ElementsAre(R"(window.dispatchWebViewEvent({"action":"BaseImageChanged","payload":{"image":[0,255,10]}});)"));
}

// A host told not to keep script texts still hands every script to its web
// view, in order with the registrations; only its records go without them.
TEST_F(PreviewCaptureTest, ScriptsWithoutTheirTextsInTheRecords) {
    struct CountingView : vwsim::WebView {
        void LoadAddress(const std::string&) override {}
        // Scripts and registrations share one vector, so their order relative to each other can be
        // checked.
        void RunScript(const std::string& script) override { order.push_back(script); }
        void RegisterFunction(const std::string& fullName) override { order.push_back("function " + fullName); }
        std::vector<std::string> order;
    } view;
    auto& host = Host();
    // The view is attached before the palette is shown, so that it also receives the very first
    // script, the one that creates the tavroIntegrator object.
    host.SetWebView(&view);
    host.RecordScriptTexts(false);
    host.RunMenuCommand();
    host.PageLoaded();
    ExportWrites({7, 8});
    Call("getPreviewImage");
    // The view is a local object, so the host has to drop its pointer before the test ends. This
    // comes ahead of the ASSERT below, which may return early.
    host.SetWebView(nullptr);
    ASSERT_FALSE(view.order.empty());
    EXPECT_EQ(view.order.back(), ImageEventScript({7, 8}));
    EXPECT_EQ(view.order.front(), "\n\t\t\ttavroIntegrator = {};\n\t");
    // The object script has to come before this registration, because the function is registered
    // as a member of tavroIntegrator.
    EXPECT_EQ(view.order[1], "function tavroIntegrator.getPreviewImage");
    EXPECT_THAT(host.GetRecords().scripts, IsEmpty());
    EXPECT_THAT(host.GetRecords().registeredFunctions, SizeIs(8));
    for (const auto& entry : host.GetRecords().page) EXPECT_EQ(entry.kind, vwsim::PageEntry::Kind::kRegistration);
}

TEST_F(PreviewCaptureTest, GateSaysNoMeansNothingAtAll) {
    auto& host = OpenPage();
    host.SetCaptureAllowed(false);
    Call("getPreviewImage");
    EXPECT_THAT(Scripts(), IsEmpty());
    EXPECT_THAT(host.GetRecords().viewExports, IsEmpty());
    // The refusal must come before any disk work: not even the folder is created.
    EXPECT_FALSE(fs::exists(BaseFolder() / "Tavro"));
}

// The host said done: an earlier capture's file cannot be told from a new one.
TEST_F(PreviewCaptureTest, ExportDoneWithoutWritingSendsTheEarlierImage) {
    auto& host = OpenPage();
    ExportWrites({1, 2, 3});
    Call("getPreviewImage");
    // This replaces the exporter set above with one that returns 0 and leaves the file alone, so
    // the second call reads 1, 2, 3 again.
    host.BreakViewExport(0, vwsim::ExportLeaves::kTargetAsItWas);
    Call("getPreviewImage");
    EXPECT_THAT(Scripts(), ElementsAre(ImageEventScript({1, 2, 3}), ImageEventScript({1, 2, 3})));
}

// A broken export never passes for the current view, whatever it leaves.
struct ExportCase {
    const char* name;
    Sint32 code;
    vwsim::ExportLeaves leaves;
    bool earlierCapture;  // a good preview file is on disk from a capture before
    const char* errorText;
};

class BrokenExportTest : public PreviewCaptureTest, public ::testing::WithParamInterface<ExportCase> {};

// With an earlier capture, a good image already lies at the target path when the export breaks.
// Sending it would show the page an old view as if it were the current one.
TEST_P(BrokenExportTest, SendsOneDomainErrorAndNoImage) {
    auto& host = OpenPage();
    if (GetParam().earlierCapture) {
        Call("getPreviewImage");
        ASSERT_THAT(Scripts(), ElementsAre(StartsWith(R"(window.dispatchWebViewEvent({"action":"BaseImageChanged")")));
        // Drops the script of the good capture, so the final check sees only what the broken one
        // sent.
        host.ClearRecords();
    }
    host.BreakViewExport(GetParam().code, GetParam().leaves);
    Call("getPreviewImage");
    EXPECT_THAT(Scripts(), ElementsAre(DomainErrorScript(GetParam().errorText)));
}

// Expected whenever the export returns a code other than 0, whatever the file holds. The code
// itself, 7 or -1 in the cases below, does not show in the text.
constexpr const char* kExportFailedText =
    "attempt preview resync error: Error exporting the current view to disk., location: 1106";
// Expected when the export returns 0 but the file is absent or empty. An empty file counts as a
// read error and not as an image with no bytes.
constexpr const char* kReadFailedText = "attempt preview resync error: Error reading image from disk., location: 256";

INSTANTIATE_TEST_SUITE_P(
    Exports, BrokenExportTest,
    ::testing::Values(
        // the export reports its failure: its result decides, not the file
        ExportCase{"FailsWritingNothing", 7, vwsim::ExportLeaves::kTargetAsItWas, false, kExportFailedText},
        ExportCase{"FailsKeepingEarlierFile", 7, vwsim::ExportLeaves::kTargetAsItWas, true, kExportFailedText},
        ExportCase{"FailsLeavingEmptyFile", -1, vwsim::ExportLeaves::kEmptyFile, false, kExportFailedText},
        ExportCase{"FailsEmptyingEarlierFile", -1, vwsim::ExportLeaves::kEmptyFile, true, kExportFailedText},
        // the export says done, but there is no image to read
        ExportCase{"DoneWritingNothing", 0, vwsim::ExportLeaves::kTargetAsItWas, false, kReadFailedText},
        ExportCase{"DoneLeavingEmptyFile", 0, vwsim::ExportLeaves::kEmptyFile, false, kReadFailedText},
        ExportCase{"DoneEmptyingEarlierFile", 0, vwsim::ExportLeaves::kEmptyFile, true, kReadFailedText}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Break {
    kExistsQuery,
    kCreate,
    kNoFolderObject,
    kNoFileObject,
    kExistsThrows,
    kNoMainInterface
};

struct FailureCase {
    const char* name;
    Break what;
    const char* errorText;
};

class PreviewFailureTest : public PreviewCaptureTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PreviewFailureTest, SendsOneDomainError) {
    // The page is opened before anything is broken, so the fault can only hit the capture and the
    // error has a page to go to.
    auto& host = OpenPage();
    switch (GetParam().what) {
        // The cache folder is the target of both queries and of the create call, because the
        // capture checks for it and makes it before exporting.
        case Break::kExistsQuery: host.FailExistsQuery(CacheFolder(), 3); break;
        case Break::kCreate: host.FailCreate(CacheFolder(), 4); break;
        case Break::kNoFolderObject: host.FailObjectCreation(vwsim::ObjectKind::kFolderIdentifier); break;
        case Break::kNoFileObject: host.FailObjectCreation(vwsim::ObjectKind::kFileIdentifier); break;
        case Break::kExistsThrows: host.ThrowFromExistsQuery(CacheFolder()); break;
        case Break::kNoMainInterface: WithholdMainInterface(); break;
    }
    Call("getPreviewImage");
    // ElementsAre with one entry also proves that no image event went out beside the error.
    EXPECT_THAT(Scripts(), ElementsAre(DomainErrorScript(GetParam().errorText)));
}

// Each step that can fail has its own text and location, so swapped error paths would show up
// here. An exception without a location of its own, like the bad_alloc, is reported with its
// what() text and "error location unknown".
INSTANTIATE_TEST_SUITE_P(
    Failures, PreviewFailureTest,
    ::testing::Values(
        FailureCase{"ExistsQueryFails", Break::kExistsQuery,
                    "attempt preview resync error: Error while checking if directory exists on drive., location: 71"},
        FailureCase{"CreateFails", Break::kCreate,
                    "attempt preview resync error: Error while creating default directory on drive., location: 76"},
        FailureCase{"NoFolderIdentifier", Break::kNoFolderObject,
                    "attempt preview resync error: Error finding directory while syncing your image to Tavro., "
                    "location: 232"},
        FailureCase{"NoFileIdentifier", Break::kNoFileObject,
                    "attempt preview resync error: Error creating a file identifier., location: 1103"},
        // any other standard exception: here the host runs out of memory
        FailureCase{"HostOutOfMemory", Break::kExistsThrows,
                    "attempt preview resync error: std::bad_alloc, location: error location unknown"},
        FailureCase{"NoMainInterface", Break::kNoMainInterface,
                    "attempt preview resync error: Error reaching the Vectorworks host., location: 1104"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vwtest
