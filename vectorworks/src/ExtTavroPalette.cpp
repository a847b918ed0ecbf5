/*
 * Answers the host's questions about the web palette, from its universal name to the page it
 * loads. Both candidate addresses are worked out once at construction; which one applies is
 * decided only when the host asks for the initial address.
 */
#include "StdAfx.h"

#include "ExtTavroPalette.h"

#include <exception>
#include <iostream>

#include "ResourceKeys.h"
#include "VectorworksStore.h"
#include "tavro/PageBridge.h"

namespace WebPalette {
namespace {

constexpr const char* kUniversalName = "TavroWebPalette";
constexpr ViewCoord kInitialWidth = 1640;
constexpr ViewCoord kInitialHeight = 1000;
constexpr const char* kCannotServe = "Could not serve UI.";

}  // namespace

CExtTavroPalette::CExtTavroPalette(CallBackPtr /*cbp*/)
    : fDevelopmentAddress(tavro::DevelopmentAddress(tavro::HostKind::kVectorworks)),
      fProductionAddress(tavro::ProductionAddress()) {}

CExtTavroPalette::~CExtTavroPalette() = default;

const TXString& CExtTavroPalette::GetUniversalName() {
    // The caller gets a reference, so the text is kept in a member that outlives the call.
    fUniversalName = kUniversalName;
    return fUniversalName;
}

VectorWorks::Extension::IEventSink* CExtTavroPalette::QueryEventSink(const VectorWorks::Extension::TSinkIID& iid) {
    if (iid != VectorWorks::Extension::IID_WebJavaScriptProvider) return nullptr;
    // The provider is a member, so the pointer is good only while this palette exists; a reference
    // is counted for the caller before it is handed out.
    fJSProvider.AddRef();
    return &fJSProvider;
}

TXString CExtTavroPalette::GetTitle() { return TXResStr(kPaletteStrings, kPaletteNameKey); }

TXString CExtTavroPalette::GetInitialURL() {
    try {
        // Asked anew each time, so creating or removing the marker takes effect
        // at the next load.
        VectorworksStore store;
        return tavro::FolderExists(store, tavro::kDevelopmentMarkerPath) ? fDevelopmentAddress : fProductionAddress;
    } catch (const std::exception&) {
        // A standard exception ends here instead of crossing into the host, which gets an empty
        // address.
        std::cout << kCannotServe << std::endl;
        return TXString();
    }
}

bool CExtTavroPalette::GetInitialSize(ViewCoord& outCX, ViewCoord& outCY) {
    outCX = kInitialWidth;
    outCY = kInitialHeight;
    return true;
}

}  // namespace WebPalette
