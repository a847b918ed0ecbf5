// The browser palette: the toggle, the host's palette messages and project
// event, resizing, closing, the menu check mark and the page address.

#include "ArchicadTest.h"
#include "MemoryControl.hpp"
#include "tavro/PageBridge.h"

namespace tavro::testing {
namespace {

using acsim::BrowserEvent;

class Palette : public ArchicadTest {
protected:
    // Bit 2 of the recorded item flags is the check mark. The other bits are masked out, so a flag
    // the host set itself does not count as checked.
    bool Checked() { return (Records().menuItemFlags & 2) != 0; }
};

TEST_F(Palette, MenuCommandCreatesHidesAndShowsTheSameInstance) {
    EXPECT_EQ(host.MenuCommand(), NoError);
    EXPECT_TRUE(host.PaletteVisible());
    EXPECT_TRUE(Checked());
    EXPECT_EQ(host.MenuCommand(), NoError);
    EXPECT_TRUE(host.HasPalette());
    EXPECT_FALSE(host.PaletteVisible());
    EXPECT_FALSE(Checked());
    EXPECT_EQ(host.MenuCommand(), NoError);
    EXPECT_TRUE(host.PaletteVisible());
    EXPECT_TRUE(Checked());
    // One construction: one page load, one keep-loaded request.
    EXPECT_EQ(host.Page().Urls().size(), 1u);
    EXPECT_EQ(Records().keepLoadedRequests, 1);
}

TEST_F(Palette, CheckMarkKeepsTheItemsOtherFlags) {
    // A flag the host set on the item before survives show and hide.
    host.SetMenuItemFlags(0x10);
    OpenPalette();
    // Showing adds bit 2 to the flags read from the host, 0x10 | 2 = 0x12, and hiding clears only
    // that bit, which leaves 0x10 below.
    EXPECT_EQ(Records().menuItemFlags, 0x12);
    host.MenuCommand();
    EXPECT_EQ(Records().menuItemFlags, 0x10);
}

// The host answers the read with an error and leaves the flags unwritten:
// its own flag 0x10 is not seen, and only the check mark is written back.
TEST_F(Palette, FailedFlagReadStartsFromNoFlags) {
    host.SetMenuItemFlags(0x10);
    Controls().failGetMenuItemFlags = true;
    OpenPalette();
    EXPECT_EQ(Records().menuItemFlags, 2);
    host.MenuCommand();
    EXPECT_EQ(Records().menuItemFlags, 0);
}

// Memory running out at any allocation while the palette is built: the
// partly built palette is undone, no keep-loaded request is made, nothing
// stays allocated, and the exception ends at the host's boundary.
TEST_F(Palette, ConstructionFailureLeavesNoPaletteAndNoKeepLoadedRequest) {
    // Both routes that can build a palette are tried. The entry text is more than a label: the
    // host's escaped-exception record begins with it, so it must match that wording exactly.
    const struct {
        const char* entry;
        std::function<GSErrCode(acsim::SimulatedArchicad&)> open;
    } entries[] = {
        {"palette message 6", [](auto& h) { return h.PaletteMessage(6); }},
        {"menu command", [](auto& h) { return h.MenuCommand(); }},
    };
    for (const auto& entry : entries) {
        const int keepLoaded = Records().keepLoadedRequests;
        std::size_t failing = 1;
        // Each pass makes a later allocation fail: the first, then the second, and so on. Once the
        // number exceeds what the construction needs, the palette gets built and the loop ends, so
        // every allocation on the way has failed once.
        for (;; ++failing) {
            // Both counts are taken before the failure is armed, so they describe the state the
            // failed construction has to return to.
            const std::size_t blocks = acsim::SimulatedArchicad::LiveAllocations();
            const std::size_t escaped = Records().escapedExceptions.size();
            acsdk::MemoryControl::FailAllocation(failing);
            const GSErrCode result = entry.open(host);
            // Disarmed at once, since the trace text and the checks below allocate memory
            // themselves and must not meet the planned failure.
            acsdk::MemoryControl::FailAllocation(0);
            if (host.HasPalette()) break;
            SCOPED_TRACE(std::string(entry.entry) + ", allocation " + std::to_string(failing));
            EXPECT_EQ(result, APIERR_GENERAL);
            EXPECT_EQ(Records().keepLoadedRequests, keepLoaded);
            EXPECT_EQ(acsim::SimulatedArchicad::LiveAllocations(), blocks);
            ASSERT_EQ(Records().escapedExceptions.size(), escaped + 1);
            // The host's out-of-memory exception, as GSNew.hpp raises it.
            EXPECT_EQ(Records().escapedExceptions.back(), std::string(entry.entry) + ": Out of memory.");
        }
        // Leaving the loop at 1 would mean the first attempt succeeded and none of the failure
        // checks ran.
        EXPECT_GT(failing, 1u) << entry.entry << ": no allocation failed";
        EXPECT_TRUE(host.PaletteVisible()) << entry.entry;
        EXPECT_EQ(Records().keepLoadedRequests, keepLoaded + 1) << entry.entry;
        // Releases the finished palette so that the next entry starts without one; otherwise its
        // first pass would find a palette and end the loop immediately.
        host.ProjectEvent(64);
    }
}

// How each message leaves a palette that was absent, hidden or visible.
TEST_F(Palette, MessagesByState) {
    enum State { kAbsent, kHidden, kVisible };
    const struct {
        Int32 message;
        State from, to;
    } cases[] = {
        {1, kAbsent, kAbsent},   {1, kHidden, kHidden},   {1, kVisible, kHidden},
        {2, kAbsent, kAbsent},   {2, kHidden, kHidden},   {2, kVisible, kHidden},
        {3, kAbsent, kAbsent},   {3, kHidden, kVisible},  {3, kVisible, kVisible},
        {4, kAbsent, kAbsent},   {4, kHidden, kHidden},   {4, kVisible, kVisible},
        {5, kAbsent, kAbsent},   {5, kHidden, kHidden},   {5, kVisible, kVisible},
        {6, kAbsent, kVisible},  {6, kHidden, kVisible},  {6, kVisible, kVisible},
        {8, kHidden, kHidden},   {99, kVisible, kVisible}, {0, kAbsent, kAbsent},
    };
    for (const auto& c : cases) {
        // The rows share one host, so these steps lead from whatever the previous row left to the
        // state wanted. Creation comes first and yields a visible palette: going from absent to
        // hidden, this line creates it and the third one hides it.
        if (c.from != kAbsent && !host.HasPalette()) host.MenuCommand();
        if (c.from == kAbsent && host.HasPalette()) host.ProjectEvent(64);
        if (c.from == kHidden && host.PaletteVisible()) host.MenuCommand();
        if (c.from == kVisible && !host.PaletteVisible()) host.MenuCommand();
        EXPECT_EQ(host.PaletteMessage(c.message), NoError) << c.message;
        const State to = !host.HasPalette() ? kAbsent : host.PaletteVisible() ? kVisible : kHidden;
        EXPECT_EQ(to, c.to) << "message " << c.message << " from state " << c.from;
        if (host.HasPalette()) {
            // The check mark is compared only while a palette exists, and it must then agree with
            // visibility whatever the message was.
            EXPECT_EQ(Checked(), to == kVisible) << "message " << c.message;
        }
    }
}

TEST_F(Palette, DisableAndEnableReachTheItemsOfAVisiblePaletteOnly) {
    OpenPalette();
    host.PaletteMessage(4);
    EXPECT_FALSE(host.PaletteItemsEnabled());
    host.PaletteMessage(5);
    EXPECT_TRUE(host.PaletteItemsEnabled());
    host.MenuCommand();  // hidden
    host.PaletteMessage(4);
    EXPECT_TRUE(host.PaletteItemsEnabled());
    // Message 4 sent to the hidden palette adds no third entry, so only the disable and enable
    // sent while it was visible are recorded.
    EXPECT_EQ(Records().itemsEnabled, (std::vector<bool>{false, true}));
}

TEST_F(Palette, VisibilityQueryAnswersTrueOnlyForAVisiblePalette) {
    EXPECT_FALSE(host.QueryPaletteVisible());
    OpenPalette();
    EXPECT_TRUE(host.QueryPaletteVisible());
    host.MenuCommand();
    EXPECT_FALSE(host.QueryPaletteVisible());
}

TEST_F(Palette, EndOfTemporaryHideShowsAPaletteTheUserHadHidden) {
    OpenPalette();
    host.MenuCommand();
    // The palette is already hidden, so message 2 changes nothing, and who hid it is not
    // remembered. Message 3 therefore shows it again.
    host.PaletteMessage(2);
    host.PaletteMessage(3);
    EXPECT_TRUE(host.PaletteVisible());
}

TEST_F(Palette, OpenMessageTwiceCreatesOnceAndRequestsKeepLoadedOnce) {
    host.PaletteMessage(6);
    host.PaletteMessage(6);
    EXPECT_TRUE(host.PaletteVisible());
    EXPECT_EQ(Records().keepLoadedRequests, 1);
    EXPECT_EQ(host.Page().Urls().size(), 1u);
}

TEST_F(Palette, ProjectEventReleasesThePaletteAndTheNextCommandBuildsANewOne) {
    OpenPalette();
    ASSERT_EQ(Records().markerQueries, 1);
    EXPECT_EQ(host.ProjectEvent(64), NoError);
    EXPECT_FALSE(host.HasPalette());
    host.ProjectEvent(64);  // nothing left to release

    // The marker is written between the two constructions. The second palette loads the local
    // address because each construction queries the marker afresh instead of reusing the first
    // answer.
    WriteText(Drive("tavro-dev-environment"), "");
    OpenPalette();
    EXPECT_EQ(Records().markerQueries, 2);
    // The page's event list outlives the palette, so it holds the addresses of both constructions
    // in order.
    EXPECT_EQ(host.Page().Urls(), (std::vector<std::string>{ProductionAddress(), "http://localhost:8080"}));
    EXPECT_EQ(Records().keepLoadedRequests, 2);
    EXPECT_EQ(Records().projectEventMasks, (std::vector<GSFlags>{64, 64}));
}

TEST_F(Palette, ResizeMovesTheBrowserByTheSameChangeBetweenOneBeginAndEnd) {
    OpenPalette();
    host.ResizePalette(40, -25);
    using Layout = acsim::Records::LayoutEvent;
    // Asserted before indexing. The exact count also shows that one palette resize leads to a
    // single browser resize.
    ASSERT_EQ(Records().layout.size(), 3u);
    EXPECT_EQ(Records().layout[0].kind, Layout::kBegin);
    EXPECT_EQ(Records().layout[1].kind, Layout::kResize);
    EXPECT_EQ(Records().layout[1].horizontal, 40);
    EXPECT_EQ(Records().layout[1].vertical, -25);
    EXPECT_EQ(Records().layout[2].kind, Layout::kEnd);
    // The start size is 450 by 150, so the change gives 450 + 40 = 490 and 150 - 25 = 125. The
    // browser fills the palette and must end at the same size.
    EXPECT_EQ(host.PaletteSize(), (acsim::Size{490, 125}));
    EXPECT_EQ(host.BrowserSize(), (acsim::Size{490, 125}));
}

TEST_F(Palette, CloseRequestHidesAndIsAccepted) {
    OpenPalette();
    // The request is accepted, yet the palette is only hidden: the instance stays, and the check
    // mark goes as it does with the menu command.
    EXPECT_TRUE(host.RequestPaletteClose());
    EXPECT_TRUE(host.HasPalette());
    EXPECT_FALSE(host.PaletteVisible());
    EXPECT_FALSE(Checked());
}

TEST_F(Palette, BridgeObjectIsRegisteredWithItsSevenFunctionsBeforeThePageLoads) {
    OpenPalette();
    const auto& events = host.Page().events;
    // The order of the two events is the point: the object has to be registered before the load,
    // so that the page's scripts can find ACAPI from the start.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, BrowserEvent::kRegisterObject);
    EXPECT_EQ(events[0].text, "ACAPI");
    EXPECT_EQ(events[0].functions,
              (std::vector<std::string>{"getPreviewImage", "saveRenderedImage", "saveRenderingAs",
                                        "setRenderingsFolder", "openRenderingsFolder", "openUrlExternalBrowser",
                                        "registerAppRequest"}));
    EXPECT_EQ(events[1].kind, BrowserEvent::kLoadURL);
}

// Any entry at the marker path means development; a failed query does not.
TEST_F(Palette, PageAddressFollowsTheDevelopmentMarker) {
    const struct {
        const char* marker;  // "file", "folder" or none
        bool failQuery;
        std::string address;
    } cases[] = {
        {nullptr, false, ProductionAddress()},
        {"file", false, "http://localhost:8080"},
        {"folder", false, "http://localhost:8080"},
        {"folder", true, ProductionAddress()},
    };
    for (const auto& c : cases) {
        std::error_code ignored;
        // The marker of the previous row is removed first, so a row without one really has none
        // and a folder can take the place of a file.
        fs::remove_all(Drive("tavro-dev-environment"), ignored);
        if (c.marker && std::string(c.marker) == "file") WriteText(Drive("tavro-dev-environment"), "");
        if (c.marker && std::string(c.marker) == "folder") fs::create_directories(Drive("tavro-dev-environment"));
        Controls().failContains = c.failQuery;
        // The address is chosen when a palette is built, so the old palette must go before the
        // next one opens. Clearing the events afterwards leaves exactly one address to compare.
        host.ProjectEvent(64);
        host.Page().events.clear();
        OpenPalette();
        EXPECT_EQ(host.Page().Urls(), std::vector<std::string>{c.address}) << (c.marker ? c.marker : "none");
    }
    EXPECT_EQ(ProductionAddress().back(), '/');
}

}  // namespace
}  // namespace tavro::testing
