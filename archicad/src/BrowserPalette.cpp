/*
 * Runs the life of the one palette and answers the host about it. The palette is created on the
 * first request to open it, and its constructor registers the bridge object, picks the address to
 * load and subscribes to the quit event. Closing only hides it, so the page stays loaded until the
 * quit event or a replacement drops the reference. Showing and hiding go through ShowPalette and
 * HidePalette, which keep the menu item's check mark in step.
 */
#include "BrowserPalette.h"

#include "BridgeObject.h"
#include "HostText.h"
#include "FileSystem.hpp"
#include "Location.hpp"
#include "Main.h"
#include "ResourceIds.hpp"
#include "tavro/PageBridge.h"

namespace {

// Null before the first creation and after the release; callbacks test HasPaletteInstance before
// they use it.
GS::Ref<BrowserPalette> paletteInstance;
// Kept outside the palette, so the name stays readable after the palette is released.
std::string platformName;

// The host's value for showing a palette where it last was (-32768).
constexpr short kShowWhereItWas = DG::ModelessBase::First;
// The one project event the palette follows: the application quits (64).
constexpr API_NotifyEventID kReleaseEvent = APINotify_Quit;

// The order matters: GetPaletteInstance raises an exception when there is no palette.
bool IsVisibleInstance() { return HasPaletteInstance() && GetPaletteInstance().IsVisible(); }

}  // namespace

// --- Construction ---------------------------------------------------------------------

BrowserPalette::BrowserPalette()
    : DG::Palette(ACAPI_GetOwnResModule(), ID_PALETTE_DIALOG, ACAPI_GetOwnResModule(), PaletteGuid()),
      DG::PanelObserver(),
      browser(GetReference(), ID_BROWSER_ITEM),
      developmentAddress(FromUtf8(tavro::DevelopmentAddress(tavro::HostKind::kArchicad))),
      productionAddress(FromUtf8(tavro::ProductionAddress())),
      windowsName("Windows"),
      macintoshName("Macintosh") {
    // The page may call ACAPI as soon as it starts: the object must be there first.
    RegisterBridgeObject(*this);
    // This file's presence selects the development address instead of the production one.
    const IO::Location marker(FromUtf8(tavro::kDevelopmentMarkerPath));
    platformName = windowsName;
    bool markerPresent = false;
    // A failed query counts as an absent marker.
    const bool developing = IO::fileSystem.Contains(marker, &markerPresent) == NoError && markerPresent;
    browser.LoadURL(developing ? developmentAddress : productionAddress);
    ACAPI_ProjectOperation_CatchProjectEvent(kReleaseEvent, OnProjectEvent);
    Attach(*this);
    // Comes last, so panel events arrive only once the browser and the observer are in place; the
    // destructor ends it.
    BeginEventProcessing();
}

BrowserPalette::~BrowserPalette() { EndEventProcessing(); }

// --- Showing and hiding -----------------------------------------------------------------

void BrowserPalette::ShowPalette() {
    Show(kShowWhereItWas);
    SetMenuCheckMark(true);
}

void BrowserPalette::HidePalette() {
    Hide();
    SetMenuCheckMark(false);
}

void BrowserPalette::SetMenuCheckMark(bool checked) {
    API_MenuItemRef item;
    item.menuResID = ID_MENU_STRINGS;
    item.itemIndex = ID_MENU_COMMAND;
    GSFlags flags = 0;  // a failed read starts from no flags
    // The flags are read, changed in one bit and written back, so the item's other flags survive.
    ACAPI_MenuItem_GetMenuItemFlags(&item, &flags);
    if (checked)
        flags |= API_MenuItemChecked;
    else
        flags &= ~API_MenuItemChecked;
    ACAPI_MenuItem_SetMenuItemFlags(&item, &flags);
}

// --- DG::PanelObserver --------------------------------------------------------------------

void BrowserPalette::PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) {
    // The palette is hidden, not destroyed: opening it again shows the same page without loading
    // it anew.
    HidePalette();
    if (accepted) *accepted = true;
}

void BrowserPalette::PanelResized(const DG::PanelResizeEvent& event) {
    BeginMoveResizeItems();
    // The browser takes the same change as the panel: a panel 40 wider and 25 lower in height
    // passes 40 and -25, so the margins stay constant.
    browser.Resize(event.GetHorizontalChange(), event.GetVerticalChange());
    EndMoveResizeItems();
}

// --- The palette instance -------------------------------------------------------------------

bool HasPaletteInstance() { return paletteInstance != nullptr; }

BrowserPalette& GetPaletteInstance() { return *paletteInstance; }

void CreatePaletteInstance() {
    // Built completely before it replaces the old one: a failure keeps the old.
    GS::Ref<BrowserPalette> palette(new BrowserPalette());
    // Drops the reference to a former palette; until this line GetPaletteInstance does not yet
    // give the new one.
    paletteInstance = palette;
    ACAPI_KeepInMemory(true);
}

void ReleasePaletteInstance() { paletteInstance = GS::Ref<BrowserPalette>(); }

const std::string& PlatformName() { return platformName; }

// --- Host callbacks ----------------------------------------------------------------------------

GSErrCode OnPaletteMessage(Int32 /*referenceID*/, API_PaletteMessageID messageID, GS::IntPtr param) {
    // Only the open message may create a palette. The others leave a missing one alone, so they
    // can arrive before the first opening or after the release.
    switch (messageID) {
        case APIPalMsg_ClosePalette:
            if (HasPaletteInstance()) GetPaletteInstance().HidePalette();
            break;
        case APIPalMsg_HidePalette_Begin:
            // HidePalette also clears the check mark; the end message sets it again through
            // ShowPalette.
            if (IsVisibleInstance()) GetPaletteInstance().HidePalette();
            break;
        case APIPalMsg_HidePalette_End:
            // Shows even a palette that was hidden before the temporary hide.
            if (HasPaletteInstance() && !GetPaletteInstance().IsVisible()) GetPaletteInstance().ShowPalette();
            break;
        case APIPalMsg_DisableItems_Begin:
            if (IsVisibleInstance()) GetPaletteInstance().DisableItems();
            break;
        case APIPalMsg_DisableItems_End:
            if (IsVisibleInstance()) GetPaletteInstance().EnableItems();
            break;
        case APIPalMsg_OpenPalette:
            if (!HasPaletteInstance()) CreatePaletteInstance();
            GetPaletteInstance().ShowPalette();
            break;
        case APIPalMsg_IsPaletteVisible:
            // For this message param carries the address of the bool to fill; without a palette
            // the answer is false.
            if (auto* visible = reinterpret_cast<bool*>(param)) *visible = IsVisibleInstance();
            break;
        default:
            break;
    }
    return NoError;
}

GSErrCode OnProjectEvent(API_NotifyEventID notifID, Int32) {
    // The test for an instance lets a repeated quit event pass without effect.
    if (notifID == kReleaseEvent && HasPaletteInstance()) ReleasePaletteInstance();
    return NoError;
}
