#include "ExtTavroMenu.h"

#include <new>

#include "ExtensionIds.h"
#include "ResourceKeys.h"

namespace WebPalette {
namespace {

constexpr const char* kUniversalName = "TavroWebPaletteMenu";

const VWFC::PluginSupport::SMenuDef kMenuDefinition = {
    {1, 0},
    {kMenuStrings, kMenuTitleKey},
    {kMenuStrings, kMenuCategoryKey},
    {kMenuStrings, kMenuHelpKey},
    {30, 0, 0},
    // The command has no chunks; every chunk question gets this.
    " ",
};

}  // namespace

CExtTavroMenu::CExtTavroMenu(CallBackPtr callback) : VWExtensionMenu(callback, kMenuDefinition, nullptr, 0) {}

const TXString& CExtTavroMenu::GetUniversalName() {
    fUniversalName = kUniversalName;
    return fUniversalName;
}

VWFC::PluginSupport::VWMenu_EventSink* CExtTavroMenu::CreateMenuEventSink(IVWUnknown* parent) {
    return new (std::nothrow) CMenuTavro_EventSink(parent);
}

void CMenuTavro_EventSink::DoInterface() {
    // Every choice asks again; the host brings an open palette forward. A
    // host that gave no main interface cannot show anything, and the command
    // has nobody to report to.
    if (ISDK* sdk = VWFC::SDK()) sdk->ShowWebPalette(kPaletteExtensionId, true, MenuContext());
}

}  // namespace WebPalette
