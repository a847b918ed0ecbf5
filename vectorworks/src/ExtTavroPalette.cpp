#include "ExtTavroPalette.h"

#include <exception>
#include <iostream>

#include "ResourceKeys.h"
#include "VectorworksStore.h"
#include "tavro/PageBridge.h"
#include "vwsdk/VWFC.h"

namespace WebPalette {
namespace {

constexpr const char* kUniversalName = "TavroWebPalette";
constexpr Uint16 kDefaultWidth = 1640;
constexpr Uint16 kDefaultHeight = 1000;
constexpr const char* kCannotServe = "Could not serve UI.";

}  // namespace

CExtTavroPalette::CExtTavroPalette(CallBackPtr /*callback*/)
    : fDevelopmentAddress(tavro::DevelopmentAddress(tavro::HostKind::kVectorworks)),
      fProductionAddress(tavro::ProductionAddress()) {}

CExtTavroPalette::~CExtTavroPalette() = default;

const TXString& CExtTavroPalette::GetUniversalName() {
    fUniversalName = kUniversalName;
    return fUniversalName;
}

IEventSink* CExtTavroPalette::QueryEventSink(const TSinkIID& iid) {
    if (iid != IID_WebJavaScriptProvider) return nullptr;
    fJSProvider.AddRef();
    return &fJSProvider;
}

TXString CExtTavroPalette::GetTitle() { return VWFC::GetResourceString(kPaletteStrings, kPaletteNameKey); }

TXString CExtTavroPalette::GetInitialURL() {
    try {
        // Asked anew each time, so creating or removing the marker takes effect
        // at the next load.
        VectorworksStore store;
        return tavro::FolderExists(store, tavro::kDevelopmentMarkerPath) ? fDevelopmentAddress : fProductionAddress;
    } catch (const std::exception&) {
        std::cout << kCannotServe << std::endl;
        return TXString();
    }
}

bool CExtTavroPalette::GetDefaultSize(Uint16& outWidth, Uint16& outHeight) {
    outWidth = kDefaultWidth;
    outHeight = kDefaultHeight;
    return true;
}

}  // namespace WebPalette
