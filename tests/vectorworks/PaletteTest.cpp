// The web palette extension and the reference counting of its provider.

#include "VectorworksHostFixture.h"
#include "tavro/PageBridge.h"

namespace vwtest {
namespace {

using ::testing::ElementsAre;

// Drives the web palette extension as the host would: its name and sizes, the event sink it hands
// out, the title read from resource strings, and the page address it serves. The sink tests read
// the reference count from what AddRef and Release return. The address tests create, break or
// remove a marker folder on the test drive and then ask the host for the address, directly or
// through the menu command.
class PaletteTest : public VectorworksHostTest {};

constexpr VWIID kOtherSink = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

TEST_F(PaletteTest, AnswersNameTitleAndSize) {
    IExtensionWebPalette* palette = Host().PaletteExtension();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetUniversalName().GetStdString(), "TavroWebPalette");
    EXPECT_EQ(palette->GetVersion(), 1);
    EXPECT_EQ(palette->GetTitle().GetStdString(), "Tavro for Vectorworks 2.0.0.2");
    EXPECT_EQ(palette->GetInfoText().GetStdString(), "");
    ViewCoord width = 0;
    ViewCoord height = 0;
    // The false answer means there is no minimal size, so the two values are checked only after
    // the next call, which does fill them in.
    EXPECT_FALSE(palette->GetMinimalSize(width, height));
    EXPECT_TRUE(palette->GetInitialSize(width, height));
    EXPECT_EQ(width, 1640);
    EXPECT_EQ(height, 1000);
    EXPECT_THAT(Host().GetRecords().missingResourceStrings, ::testing::IsEmpty());
}

TEST_F(PaletteTest, SinkQueryHandsOutTheOneProviderWithAReferenceEachTime) {
    IExtensionWebPalette* palette = Host().PaletteExtension();
    IEventSink* first = palette->QueryEventSink(IID_WebJavaScriptProvider);
    IEventSink* second = palette->QueryEventSink(IID_WebJavaScriptProvider);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // A query for another identifier must give null and leave the count alone, which the next
    // AddRef confirms.
    EXPECT_EQ(palette->QueryEventSink(kOtherSink), nullptr);
    // Two queries, no count from the other identifier: the next reference is the third.
    EXPECT_EQ(first->AddRef(), 3);
    EXPECT_EQ(first->Release(), 2);
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(first->Release(), 0);
}

TEST_F(PaletteTest, ProviderCountsAndTellsTheHostAtZeroOnly) {
    auto& host = Host();
    IEventSink* provider = host.PaletteExtension()->QueryEventSink(IID_WebJavaScriptProvider);
    // The query handed out one reference, so this release already reaches zero. The provider must
    // outlive that, because the calls below go on using the same pointer and count up again from
    // 1.
    EXPECT_EQ(provider->Release(), 0);
    EXPECT_EQ(provider->AddRef(), 1);
    EXPECT_EQ(provider->AddRef(), 2);
    EXPECT_EQ(provider->AddRef(), 3);
    EXPECT_EQ(provider->Release(), 2);
    EXPECT_EQ(provider->Release(), 1);
    EXPECT_EQ(provider->Release(), 0);
    // A release too many stays at 0 and tells nobody.
    EXPECT_EQ(provider->Release(), 0);
    const IVWUnknown* asUnknown = provider;
    // The count fell to zero twice, once right after the query and once after climbing to 3, so
    // there are two notices. The extra release adds none.
    EXPECT_THAT(host.GetRecords().lastReferenceNotices, ElementsAre(asUnknown, asUnknown));
}

// --- Resource strings -----------------------------------------------------------

// What the host reads from a WebPalette.vwstrings that is not as it should be:
// the plug-in gets the empty text, and the host notes each look-up.
struct StringsCase {
    const char* name;
    std::string fileBytes;
    const char* title;
    bool noted;  // the host noted the palette name missing
};

class PaletteStringsTest : public VectorworksHostTest, public ::testing::WithParamInterface<StringsCase> {};

TEST_P(PaletteStringsTest, TitleIsWhatTheHostFinds) {
    auto& host = HostWithPaletteStrings(GetParam().fileBytes);
    EXPECT_EQ(host.PaletteTitle(), GetParam().title);
    const std::string note = "TavroPalette/Strings/WebPalette.vwstrings: paletteName";
    if (GetParam().noted)
        EXPECT_THAT(host.GetRecords().missingResourceStrings, ::testing::Contains(note));
    else
        EXPECT_THAT(host.GetRecords().missingResourceStrings, ::testing::IsEmpty());
}

// In MalformedLine the paletteName line itself is well formed, yet the bad line after it costs the
// whole file, so the title is empty. Utf8 passes its text as plain bytes, without the helper that
// MalformedLine uses, and is not read either. Escaped shows that \" in the file comes back as a
// bare quote.
INSTANTIATE_TEST_SUITE_P(
    Files, PaletteStringsTest,
    ::testing::Values(
        StringsCase{"Escaped", VWStringsBytes({{"paletteName", "Tavro \"for\" Vectorworks 2"}}),
                    "Tavro \"for\" Vectorworks 2", false},
        StringsCase{"KeyMissing", VWStringsBytes({{"vwPreviewImageSaved", "x"}}), "", true},
        StringsCase{"MalformedLine", VWStringsText("\"paletteName\"\t= \"Tavro\";\r\n\"x\" = ;\r\n"), "", true},
        StringsCase{"Utf8", "\"paletteName\" = \"Tavro\";", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Page address -------------------------------------------------------------

enum class Marker { kNone, kFolder, kFile, kNoFolderObject, kQueryFails };

struct AddressCase {
    const char* name;
    Marker marker;
    bool development;
};

class PageAddressTest : public VectorworksHostTest, public ::testing::WithParamInterface<AddressCase> {};

// Only a folder that is confirmed to exist selects the development address. The last two cases do
// create the folder and then break the check, so a failed check must end at the production
// address.
TEST_P(PageAddressTest, FollowsTheMarkerFolder) {
    auto& host = Host();
    const fs::path marker = OnDrive("tavro-dev-environment");
    switch (GetParam().marker) {
        case Marker::kNone: break;
        case Marker::kFolder: fs::create_directories(marker); break;
        case Marker::kFile: WriteText(marker, "not a folder"); break;
        case Marker::kNoFolderObject:
            fs::create_directories(marker);
            host.FailObjectCreation(vwsim::ObjectKind::kFolderIdentifier);
            break;
        case Marker::kQueryFails:
            fs::create_directories(marker);
            // The query reports an error code here instead of throwing. The code leads to the
            // production address, while an exception leads to no address at all, as
            // FailingMarkerCheckServesNothing shows.
            host.FailExistsQuery(marker, 5);
            break;
    }
    EXPECT_EQ(host.AskPageAddress(), GetParam().development ? "http://localhost:8080/" : tavro::ProductionAddress());
    ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(Markers, PageAddressTest,
                         ::testing::Values(AddressCase{"NoMarker", Marker::kNone, false},
                                           AddressCase{"MarkerFolder", Marker::kFolder, true},
                                           AddressCase{"MarkerIsAFile", Marker::kFile, false},
                                           AddressCase{"NoFolderObject", Marker::kNoFolderObject, false},
                                           AddressCase{"QueryFails", Marker::kQueryFails, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder appears and disappears between requests on the same host, so an answer remembered
// from an earlier request would fail the second or third check.
TEST_F(PaletteTest, AddressIsChosenAnewAtEachRequest) {
    auto& host = Host();
    EXPECT_EQ(host.AskPageAddress(), tavro::ProductionAddress());
    fs::create_directories(OnDrive("tavro-dev-environment"));
    EXPECT_EQ(host.AskPageAddress(), "http://localhost:8080/");
    fs::remove(OnDrive("tavro-dev-environment"));
    EXPECT_EQ(host.AskPageAddress(), tavro::ProductionAddress());
}

TEST_F(PaletteTest, MenuCommandLoadsTheChosenAddress) {
    // The marker has to exist before the menu command runs, because the address is chosen while
    // the palette is being shown.
    fs::create_directories(OnDrive("tavro-dev-environment"));
    auto& host = Host();
    host.RunMenuCommand();
    EXPECT_THAT(host.GetRecords().loadedAddresses, ElementsAre("http://localhost:8080/"));
}

// An exception from the marker check must not escape to the host. The palette prints one line and
// answers with an empty address, not with the production one.
TEST_F(PaletteTest, FailingMarkerCheckServesNothing) {
    auto& host = Host();
    host.ThrowFromExistsQuery(OnDrive("tavro-dev-environment"));
    ::testing::internal::CaptureStdout();
    const std::string address = host.AskPageAddress();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Could not serve UI.\n");
    EXPECT_EQ(address, "");
    ExpectNothingHeld();
}

}  // namespace
}  // namespace vwtest
