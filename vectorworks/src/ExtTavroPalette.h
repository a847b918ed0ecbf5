#pragma once
// The web palette extension: title, size and page address of the palette,
// and the JavaScript provider the host asks for.

#include "PaletteJSProvider.h"
#include "vwsdk/Extensions.h"
#include "vwsdk/Host.h"

namespace WebPalette {

class CExtTavroPalette : public VCOMImmediateImpl<IExtensionWebPalette> {
public:
    explicit CExtTavroPalette(CallBackPtr callback);
    ~CExtTavroPalette() override;

    // IExtension
    const TXString& GetUniversalName() override;
    Sint32 GetVersion() override { return 1; }
    IEventSink* QueryEventSink(const TSinkIID& iid) override;
    // IExtensionWebPalette
    TXString GetTitle() override;
    TXString GetInitialURL() override;
    bool GetDefaultSize(Uint16& outWidth, Uint16& outHeight) override;

private:
    TXString fUniversalName;
    CPaletteJSProvider fJSProvider;
    TXString fDevelopmentAddress;
    TXString fProductionAddress;
};

}  // namespace WebPalette
