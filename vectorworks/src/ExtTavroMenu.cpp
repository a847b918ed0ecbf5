#include "StdAfx.h"

#include "ExtTavroMenu.h"

#include <new>

#include "ExtensionIds.h"
#include "ResourceKeys.h"

namespace WebPalette {
namespace {

constexpr const char* kUniversalName = "TavroWebPaletteMenu";

const VWFC::PluginSupport::SMenuDef kMenuDefinition = {
    EMenuEnableFlags::DocIsActive,
    EMenuEnableFlags::None,
    {kMenuStrings, kMenuTitleKey},
    {kMenuStrings, kMenuCategoryKey},
    {kMenuStrings, kMenuHelpKey},
    30,
    0,
    0,
    // The command has no items; every help question about one gets this.
    " ",
};

}  // namespace

CExtTavroMenu::CExtTavroMenu(CallBackPtr cbp)
    : VWExtensionMenu(cbp, kMenuDefinition, nullptr, VectorWorks::Extension::eMenuChunkType_Regular) {}

const TXString& CExtTavroMenu::GetUniversalName() {
    fUniversalName = kUniversalName;
    return fUniversalName;
}

VectorWorks::Extension::IMenuEventSink* CExtTavroMenu::CreateMenuEventSink(IVWUnknown* parent) {
    return new (std::nothrow) CMenuTavro_EventSink(parent);
}

void CMenuTavro_EventSink::DoInterface() {
    // Every choice asks again; the host brings an open palette forward. A
    // host that gave no main interface cannot show anything, and the command
    // has nobody to report to.
    if (gSDK != nullptr) gSDK->SetWebPaletteVisibility(kPaletteExtensionId, true);
}

}  // namespace WebPalette
