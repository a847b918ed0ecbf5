#include "BrowserPalette.h"

#include "BridgeObject.h"
#include "HostText.h"
#include "Main.h"
#include "ModuleResources.h"
#include "ResourceIds.h"
#include "tavro/PageBridge.h"

namespace {

GS::Ref<BrowserPalette> paletteInstance;
std::string platformName;

// The host's value for showing a palette where it last was.
constexpr Int16 kShowWhereItWas = -32768;
constexpr GSFlags kProjectClosedEvent = 64;

enum PaletteMessage : Int32 {
    kClose = 1,
    kBeginTemporaryHide = 2,
    kEndTemporaryHide = 3,
    kDisable = 4,
    kEnable = 5,
    kOpen = 6,
    kVisibilityQuery = 7,
};

bool IsVisibleInstance() { return HasPaletteInstance() && GetPaletteInstance().IsVisible(); }

}  // namespace

// --- Construction ---------------------------------------------------------------------

BrowserPalette::BrowserPalette()
    : DG::Palette(ResourceModule(), kPaletteDialogId, ResourceModule(), PaletteGuid()),
      DG::PanelObserver(),
      browser(GetReference(), kBrowserItemId),
      developmentAddress(FromUtf8(tavro::DevelopmentAddress(tavro::HostKind::kArchicad))),
      productionAddress(FromUtf8(tavro::ProductionAddress())),
      windowsName("Windows"),
      macintoshName("Macintosh") {
    // The page may call ACAPI as soon as it starts: the object must be there first.
    RegisterBridgeObject(*this);
    const IO::Location marker(FromUtf8(tavro::kDevelopmentMarkerPath));
    platformName = windowsName;
    bool markerPresent = false;
    // A failed query counts as an absent marker.
    const bool developing = IO::fileSystem.Contains(marker, &markerPresent) == NoError && markerPresent;
    browser.LoadURL(developing ? developmentAddress : productionAddress);
    ACAPI_CatchProjectEvent(kProjectClosedEvent, OnProjectEvent);
    Attach(*this);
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
    item.menuResID = kMenuStringsId;
    item.itemIndex = kMenuCommandIndex;
    GSFlags flags = 0;  // a failed read starts from no flags
    ACAPI_CallBySelector(APISel_GetMenuItemFlags, &item, &flags);
    if (checked)
        flags |= API_MenuItemChecked;
    else
        flags &= ~API_MenuItemChecked;
    ACAPI_CallBySelector(APISel_SetMenuItemFlags, &item, &flags);
}

// --- DG::PanelObserver --------------------------------------------------------------------

void BrowserPalette::PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) {
    HidePalette();
    if (accepted) *accepted = true;
}

void BrowserPalette::PanelResized(const DG::PanelResizeEvent& event) {
    BeginMoveResizeItems();
    browser.Resize(event.GetHorizontalChange(), event.GetVerticalChange());
    EndMoveResizeItems();
}

// --- The palette instance -------------------------------------------------------------------

bool HasPaletteInstance() { return !paletteInstance.IsNull(); }

BrowserPalette& GetPaletteInstance() { return *paletteInstance; }

void CreatePaletteInstance() {
    // Built completely before it replaces the old one: a failure keeps the old.
    GS::Ref<BrowserPalette> palette(new BrowserPalette());
    paletteInstance = palette;
    ACAPI_KeepInMemory(true);
}

void ReleasePaletteInstance() { paletteInstance = GS::Ref<BrowserPalette>(); }

const std::string& PlatformName() { return platformName; }

// --- Host callbacks ----------------------------------------------------------------------------

GSErrCode OnPaletteMessage(Int32 /*referenceID*/, Int32 messageID, Int64 param) {
    switch (messageID) {
        case kClose:
            if (HasPaletteInstance()) GetPaletteInstance().HidePalette();
            break;
        case kBeginTemporaryHide:
            if (IsVisibleInstance()) GetPaletteInstance().HidePalette();
            break;
        case kEndTemporaryHide:
            // Shows even a palette that was hidden before the temporary hide.
            if (HasPaletteInstance() && !GetPaletteInstance().IsVisible()) GetPaletteInstance().ShowPalette();
            break;
        case kDisable:
            if (IsVisibleInstance()) GetPaletteInstance().DisableItems();
            break;
        case kEnable:
            if (IsVisibleInstance()) GetPaletteInstance().EnableItems();
            break;
        case kOpen:
            if (!HasPaletteInstance()) CreatePaletteInstance();
            GetPaletteInstance().ShowPalette();
            break;
        case kVisibilityQuery:
            if (auto* visible = reinterpret_cast<bool*>(param)) *visible = IsVisibleInstance();
            break;
        default:
            break;
    }
    return NoError;
}

GSErrCode OnProjectEvent(Int32 eventCode, Int32) {
    if (eventCode == kProjectClosedEvent && HasPaletteInstance()) ReleasePaletteInstance();
    return NoError;
}
