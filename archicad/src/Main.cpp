// The four entries the host calls, the menu command, and the palette's
// registration.

#include "Main.h"

#include <cstring>

#include "BrowserPalette.h"
#include "RS.hpp"
#include "ResourceIds.hpp"

namespace {

const GS::Guid paletteGuid("{F3A9C2D1-7B4E-4C8A-9E21-D5B7A3C94F68}");

constexpr short kNoPromptStrings = 0;
constexpr GSFlags kPaletteEnableFlags = 1015;

}  // namespace

const GS::Guid& PaletteGuid() { return paletteGuid; }

Int32 PaletteReferenceId() {
    // The GUID object is its 16 bytes, as API_Guid's layout says.
    static_assert(sizeof(GS::Guid) == 16, "GS::Guid holds nothing but its 16 bytes");
    UInt32 words[4];
    std::memcpy(words, static_cast<const void*>(&PaletteGuid()), sizeof words);
    UInt32 sum = 0;
    for (UInt32 word : words) sum += word;  // unsigned: wraps modulo 2^32
    return static_cast<Int32>(sum);
}

// --- Entries, in the order the host calls them -----------------------------------

API_AddonType CheckEnvironment(API_EnvirParams* envirParams) {
    // The host shows whatever the record holds if a string is missing.
    RSGetIndString(&envirParams->addOnInfo.name, ID_ADDON_INFO, 1, ACAPI_GetOwnResModule());
    RSGetIndString(&envirParams->addOnInfo.description, ID_ADDON_INFO, 2, ACAPI_GetOwnResModule());
    return APIAddon_Preload;
}

GSErrCode RegisterInterface() {
    return ACAPI_MenuItem_RegisterMenu(ID_MENU_STRINGS, kNoPromptStrings, MenuCode_UserDef, MenuFlag_Default);
}

GSErrCode Initialize() {
    const GSErrCode installed = ACAPI_MenuItem_InstallMenuHandler(ID_MENU_STRINGS, OnMenuCommand);
    if (installed != NoError) return installed;
    return ACAPI_RegisterModelessWindow(PaletteReferenceId(), OnPaletteMessage, kPaletteEnableFlags,
                                        GSGuid2APIGuid(PaletteGuid()));
}

// The palette stays: it goes with the library.
GSErrCode FreeData() { return NoError; }

// --- Menu command -------------------------------------------------------------------

GSErrCode OnMenuCommand(const API_MenuParams* menuParams) {
    if (menuParams == nullptr || menuParams->menuItemRef.menuResID != ID_MENU_STRINGS ||
        menuParams->menuItemRef.itemIndex != ID_MENU_COMMAND)
        return NoError;
    if (HasPaletteInstance() && GetPaletteInstance().IsVisible()) {
        GetPaletteInstance().HidePalette();
        return NoError;
    }
    if (!HasPaletteInstance()) CreatePaletteInstance();
    GetPaletteInstance().ShowPalette();
    return NoError;
}
