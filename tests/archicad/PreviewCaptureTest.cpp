// getPreviewImage: the view saved as TIFF, converted by the host to PNG,
// written over the same file, read back and sent as BaseImageChanged.

#include "ArchicadTest.h"
#include "BM.hpp"
#include "MemoryControl.hpp"
#include "simhost/DriveFiles.h"
#include "simhost/SimulatedView.h"
#include "simhost/ViewPicture.h"
#include "tavro/PageBridge.h"

namespace tavro::testing {
namespace {

class PreviewCapture : public ArchicadTest {
protected:
    void SetUp() override {
        ArchicadTest::SetUp();
        OpenPalette();
        host.Page().events.clear();
    }
    fs::path PreviewFile() { return CacheFolder() / "tavro_archicad_image.png"; }
};

TEST_F(PreviewCapture, SendsTheBytesOfThePngWrittenOverTheExportedTiff) {
    ASSERT_FALSE(fs::exists(CacheFolder()));
    Call("getPreviewImage");

    const auto png = ReadBytes(PreviewFile());
    ASSERT_GT(png.size(), 12u);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 4), (std::vector<std::uint8_t>{137, 80, 78, 71}));
    // Truncated on writing: the file ends with the PNG's last chunk, no TIFF bytes follow.
    EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
    // The host's drawing went through its TIFF and back unchanged.
    const auto picture = simhost::DecodePng(png);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(*picture == simhost::DrawSimulatedView(64, 48, simhost::ViewKind::kPlan));
    EXPECT_EQ(Scripts(), std::vector<std::string>{MakeArchicadImageEventScript(png)});
    EXPECT_TRUE(Records().reports.empty());

    ASSERT_EQ(Records().saves.size(), 1u);
    const auto& save = Records().saves[0];
    EXPECT_EQ(save.fileTypeID, 18);  // APIFType_TIFFFile
    EXPECT_EQ(save.colorDepth, 2);   // APIColorDepth_256C
    EXPECT_EQ(save.options, (std::array<UInt8, 4>{1, 0, 1, 0}));
    EXPECT_TRUE(save.restZero);
    EXPECT_EQ(save.path, HostText(PreviewFile()));

    // The exported TIFF is read, then the PNG is written over it (OpenMode 1:
    // WriteMode, which keeps a longer old file's tail; the IEND check above
    // shows the add-on cut it).
    EXPECT_EQ(Records().fileOpens, (std::vector<acsim::Records::FileOpen>{{save.path, 0, 0, 2}, {save.path, 1, 1, 2}}));

    ASSERT_EQ(Records().conversions.size(), 1u);
    const auto& conversion = Records().conversions[0];
    EXPECT_EQ(conversion.sourceType, "image/tiff");
    EXPECT_EQ(conversion.targetType, "image/png");
    EXPECT_FALSE(conversion.inContainsMime);
    EXPECT_EQ(conversion.outDepth, -1);  // APIColorDepth_FromSourceImage
    EXPECT_TRUE(conversion.targetEmptyOnEntry);
    EXPECT_TRUE(conversion.restZero);
    // The whole exported TIFF went to the conversion: 64 x 48 RGBA pixels and more.
    EXPECT_GT(conversion.sourceSize, 64 * 48 * 4);
}

TEST_F(PreviewCapture, SecondCaptureOverwritesThePreviewAndSendsOnlyTheNewImage) {
    Call("getPreviewImage");
    const auto first = ReadBytes(PreviewFile());
    Controls().drawing = [](int width, int height) {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0x7F);
    };
    Call("getPreviewImage");
    const auto second = ReadBytes(PreviewFile());
    EXPECT_NE(first, second);
    EXPECT_EQ(Scripts(), (std::vector<std::string>{MakeArchicadImageEventScript(first),
                                                   MakeArchicadImageEventScript(second)}));
}

// The host simulator's view keeps its TIFF for the whole session; the
// conversion still converts what the add-on hands it on every preview, and
// answers from its cache only when asked to (the first preview is always
// converted). So a conversion that damages its picture fails here.
TEST_F(PreviewCapture, AKeptViewIsConvertedOnEveryPreviewUnlessTheCacheIsAskedFor) {
    const struct {
        bool cache;
        std::vector<bool> fromCache;  // of the conversions of two previews
    } rows[] = {
        {false, {false, false}},
        {true, {false, true}},
    };
    const simhost::Raster drawing = simhost::DrawSimulatedView(50, 20, simhost::ViewKind::kPlan);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cache ? "with the cache" : "without it");
        int draws = 0;
        Controls().view = std::make_shared<simhost::ViewPicture>(
            [&] {
                ++draws;
                return drawing;
            },
            simhost::ViewPicture::Keep::kEncodings);
        Controls().pictureCache = row.cache;
        const std::size_t before = Records().conversions.size();
        std::vector<bool> fromCache;
        for (int preview = 0; preview < 2; ++preview) {
            Call("getPreviewImage");
            const auto png = simhost::DecodePng(ReadBytes(PreviewFile()));
            ASSERT_TRUE(png) << "preview " << preview;
            EXPECT_TRUE(*png == drawing) << "preview " << preview;
            ASSERT_EQ(Records().conversions.size(), before + preview + 1);
            fromCache.push_back(Records().conversions.back().fromCache);
        }
        EXPECT_EQ(fromCache, row.fromCache);
        EXPECT_EQ(draws, 1) << "the unchanged view is drawn and encoded once";
        EXPECT_TRUE(Records().reports.empty());
    }
}

// Each capture writes the preview twice, both in the written files: the
// host's TIFF export, then the PNG over it, opened for update ("r+b"), as
// the second capture opens it over the first one's file too.
TEST_F(PreviewCapture, EveryWriteOfEveryCaptureIsInTheWrittenFiles) {
    if (!simhost::DriveMapping::Maps()) GTEST_SKIP() << "C: is real here: nothing is recorded";
    simhost::FileWriteRecorder recorder;
    for (int capture = 1; capture <= 2; ++capture) {
        Call("getPreviewImage");
        std::vector<fs::path> written;
        for (const simhost::FileWrite& write : recorder.Take()) written.push_back(write.native);
        EXPECT_EQ(written, (std::vector<fs::path>{PreviewFile(), PreviewFile()})) << "capture " << capture;
    }
}

// Notes the memory the host accounts for when the page runs a script.
struct MeasuringPage : acsim::RecordingBrowserPage {
    void ExecuteJS(const std::string& script) override {
        liveBytes = acsdk::MemoryControl::LiveBytes();
        RecordingBrowserPage::ExecuteJS(script);
    }
    std::size_t liveBytes = 0;
};

// The add-on's standard containers take their memory from the host as well:
// while the event script is built, the host accounts for the image bytes and
// the script's host string (two bytes a character) at once. When the script
// runs, the image is gone and the text is held once, as that host string.
TEST_F(PreviewCapture, TheScriptIsHeldOnceInTheHostsMemory) {
    MeasuringPage page;
    host.SetPage(&page);
    Controls().drawingWidth = 320;
    Controls().drawingHeight = 240;
    // Noise: a PNG of some hundred kilobytes, far more than the capture's
    // small objects.
    Controls().drawing = [](int width, int height) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        std::uint32_t state = 12345;
        for (auto& value : rgba) value = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
        return rgba;
    };
    const std::size_t before = acsdk::MemoryControl::LiveBytes();
    acsdk::MemoryControl::ResetPeakBytes();
    Call("getPreviewImage");
    host.SetPage(nullptr);
    ASSERT_EQ(page.Scripts().size(), 1u);
    const std::size_t image = ReadBytes(PreviewFile()).size();
    const std::size_t hostString = 2 * page.Scripts()[0].size();
    ASSERT_GT(image, 100000u);
    EXPECT_GE(acsdk::MemoryControl::PeakBytes() - before, image + hostString);
    EXPECT_GE(page.liveBytes - before, hostString);
    EXPECT_LT(page.liveBytes - before, hostString + image / 2);
}

// Each failure: one alert with the exact text, no script, no handle kept
// (Call checks the memory), and the call still answers true.
TEST_F(PreviewCapture, EveryFailureIsReportedWithItsTextAndLocation) {
    const acsim::Controls defaults = Controls();
    using Save = acsim::Controls::SaveView;
    using Convert = acsim::Controls::Convert;
    const struct {
        const char* failure;
        std::function<void(acsim::Controls&)> arrange;
        std::string report;
    } rows[] = {
        {"no special folder", [](auto& c) { c.specialFolder.reset(); },
         "AppData graphisoft cache folder not found., location: 20"},
        {"cache not created", [](auto& c) { c.failCreateFolder = [](const fs::path& p) { return p.filename() == "cache"; }; },
         "AppData graphisoft cache folder could not be created., location: 33"},
        {"save fails", [](auto& c) { c.saveView = Save::kFail; }, "Error saving/exporting current view., location: 247"},
        {"nothing exported", [](auto& c) { c.saveView = Save::kWriteNothing; },
         "Error opening saved tiff image file, location: 257"},
        {"no memory", [](auto&) { acsdk::MemoryControl::FailNextHandleAllocations(1); },
         "Error allocating memory for tiff handle, location: 264"},
        {"read fails", [](auto& c) { c.failReading = true; }, "Error reading tiff image file, location: 268"},
        {"conversion fails", [](auto& c) { c.convert = Convert::kFail; },
         "Error converting from tiff to png, location: 284"},
        {"no png handle", [](auto& c) { c.convert = Convert::kNoHandle; },
         "Error converting from tiff to png, location: 284"},
        // The handle the host handed over with its error is the capture's to release.
        {"conversion fails after allocating", [](auto& c) { c.convert = Convert::kFailWithHandle; },
         "Error converting from tiff to png, location: 284"},
        {"png not writable", [](auto& c) { c.failOpenForWriting = true; },
         "Error opening png image file, location: 290"},
        {"png gone", [](auto& c) { c.removeAfterWriting = true; }, "Error reading image from disk., location: 308"},
    };
    for (const auto& row : rows) {
        std::error_code ignored;
        fs::remove(PreviewFile(), ignored);
        const std::size_t reportsBefore = Records().reports.size();
        Controls() = defaults;
        row.arrange(Controls());
        const auto result = Call("getPreviewImage");
        acsdk::MemoryControl::FailNextHandleAllocations(0);
        EXPECT_FALSE(result.exception) << row.failure;
        ASSERT_EQ(Records().reports.size(), reportsBefore + 1) << row.failure;
        EXPECT_EQ(Records().reports.back().text, "attempt preview resync error: " + row.report) << row.failure;
        EXPECT_TRUE(Records().reports.back().alert) << row.failure;
        EXPECT_TRUE(Scripts().empty()) << row.failure;
    }
    EXPECT_EQ(acsim::SimulatedArchicad::LiveHandles(), 0u);
}

TEST_F(PreviewCapture, FoldersCreatedBeforeAFailingOneStay) {
    Controls().failCreateFolder = [](const fs::path& p) { return p.filename() == "cache"; };
    Call("getPreviewImage");
    EXPECT_TRUE(fs::is_directory(SpecialFolder() / "Tavro"));
    EXPECT_FALSE(fs::exists(CacheFolder()));
}

}  // namespace
}  // namespace tavro::testing
