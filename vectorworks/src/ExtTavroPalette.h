#pragma once
// The web palette extension: title, size and page address of the palette,
// and the JavaScript provider the host asks for.

#include "StdAfx.h"

#include "PaletteJSProvider.h"

namespace WebPalette {

class CExtTavroPalette : public VCOMImmediateImpl<VectorWorks::Extension::IExtensionWebPalette> {
public:
    explicit CExtTavroPalette(CallBackPtr cbp);
    ~CExtTavroPalette() override;

    // IExtension
    const TXString& VCOM_CALLTYPE GetUniversalName() override;
    Sint32 VCOM_CALLTYPE GetVersion() override { return 1; }
    VectorWorks::Extension::IEventSink* VCOM_CALLTYPE QueryEventSink(
        const VectorWorks::Extension::TSinkIID& iid) override;
    // IExtensionWebPalette
    TXString VCOM_CALLTYPE GetTitle() override;
    TXString VCOM_CALLTYPE GetInitialURL() override;
    bool VCOM_CALLTYPE GetInitialSize(ViewCoord& outCX, ViewCoord& outCY) override;

private:
    TXString fUniversalName;
    CPaletteJSProvider fJSProvider;
    TXString fDevelopmentAddress;
    TXString fProductionAddress;
};

}  // namespace WebPalette
