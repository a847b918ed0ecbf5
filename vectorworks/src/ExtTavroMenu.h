#pragma once
// The menu command that opens the web palette, and its event sink.

#include "vwsdk/VWFC.h"

namespace WebPalette {

class CExtTavroMenu : public VWFC::PluginSupport::VWExtensionMenu {
public:
    explicit CExtTavroMenu(CallBackPtr callback);

    // IExtension
    const TXString& GetUniversalName() override;
    Sint32 GetVersion() override { return 1; }
    // VWExtensionMenu
    VWFC::PluginSupport::VWMenu_EventSink* CreateMenuEventSink(IVWUnknown* parent) override;

private:
    TXString fUniversalName;
};

class CMenuTavro_EventSink : public VWFC::PluginSupport::VWMenu_EventSink {
public:
    explicit CMenuTavro_EventSink(IVWUnknown* parent) : VWMenu_EventSink(parent) {}

    void DoInterface() override;
};

}  // namespace WebPalette
