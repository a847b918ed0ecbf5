#pragma once
// The add-on's only window: a dockable palette holding the browser in which
// the web application runs, and the single palette instance of the module.

#include <string>

#include "APIEnvir.h"
#include "ACAPinc.h"
#include "DGBrowser.hpp"
#include "DGModule.hpp"

class BrowserPalette : public DG::Palette, public DG::PanelObserver {
public:
    BrowserPalette();
    ~BrowserPalette() override;

    void ShowPalette();
    void HidePalette();

    DG::Browser& GetBrowser() noexcept { return browser; }
    const std::string& GetWindowsName() const noexcept { return windowsName; }
    const std::string& GetMacintoshName() const noexcept { return macintoshName; }

protected:
    // --- DG::PanelObserver ---
    void PanelCloseRequested(const DG::PanelCloseRequestEvent& event, bool* accepted) override;
    void PanelResized(const DG::PanelResizeEvent& event) override;

private:
    void SetMenuCheckMark(bool checked);

    DG::Browser browser;
    GS::UniString developmentAddress;
    GS::UniString productionAddress;
    std::string windowsName;
    std::string macintoshName;
};

// --- The palette instance ------------------------------------------------------------
bool HasPaletteInstance();
// Raises GS::NullReferenceException when there is none.
BrowserPalette& GetPaletteInstance();
// Replaces the instance by a new palette, then asks the host to keep the
// add-on loaded.
void CreatePaletteInstance();
void ReleasePaletteInstance();

// The operating system named to the page; empty until a palette is built.
const std::string& PlatformName();

// --- Host callbacks --------------------------------------------------------------------
GSErrCode OnPaletteMessage(Int32 referenceID, API_PaletteMessageID messageID, GS::IntPtr param);
GSErrCode OnProjectEvent(API_NotifyEventID notifID, Int32 param);
