#pragma once
// The menu command that opens the web palette, and its event sink.

#include "StdAfx.h"

namespace WebPalette {

class CExtTavroMenu : public VWFC::PluginSupport::VWExtensionMenu {
public:
    explicit CExtTavroMenu(CallBackPtr cbp);

    // IExtension
    const TXString& VCOM_CALLTYPE GetUniversalName() override;
    Sint32 VCOM_CALLTYPE GetVersion() override { return 1; }

protected:
    // VWExtensionMenu
    VectorWorks::Extension::IMenuEventSink* CreateMenuEventSink(IVWUnknown* parent) override;

private:
    TXString fUniversalName;
};

class CMenuTavro_EventSink : public VWFC::PluginSupport::VWMenu_EventSink {
public:
    explicit CMenuTavro_EventSink(IVWUnknown* parent) : VWMenu_EventSink(parent) {}

    void DoInterface() override;
};

}  // namespace WebPalette
