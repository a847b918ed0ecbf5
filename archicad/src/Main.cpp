// The four entries the host calls, the menu command, and the palette's
// registration.

#include "Main.h"

#include <cstring>

#include "BrowserPalette.h"
#include "ModuleResources.h"
#include "ResourceIds.h"

namespace {

const GS::Guid paletteGuid("{F3A9C2D1-7B4E-4C8A-9E21-D5B7A3C94F68}");

constexpr Int32 kMenuPosition = 0;
constexpr GSFlags kMenuFlags = 0;
constexpr Int16 kNoPromptStrings = 0;
constexpr GSFlags kPaletteEnableFlags = 1015;

}  // namespace

const GS::Guid& PaletteGuid() { return paletteGuid; }

Int32 PaletteReferenceId() {
    UInt32 words[4];
    std::memcpy(words, PaletteGuid().GetData(), sizeof words);
    UInt32 sum = 0;
    for (UInt32 word : words) sum += word;  // unsigned: wraps modulo 2^32
    return static_cast<Int32>(sum);
}

// --- Entries, in the order of the entry record ------------------------------------

API_AddonType DescribeAddOn(API_EnvirParams* envir) {
    // The host shows whatever the record holds if a string is missing.
    RSGetIndString_ParamAdapter(&envir->addOnInfo.name, kAddOnInfoStringsId, 1, ResourceModule());
    RSGetIndString_ParamAdapter(&envir->addOnInfo.description, kAddOnInfoStringsId, 2, ResourceModule());
    return APIAddon_Normal;
}

GSErrCode RegisterMenus() { return ACAPI_RegisterMenu(kMenuStringsId, kNoPromptStrings, kMenuPosition, kMenuFlags); }

GSErrCode InitializeAddOn() {
    const GSErrCode installed = ACAPI_InstallMenuHandler(kMenuStringsId, OnMenuCommand);
    if (installed != NoError) return installed;
    return ACAPI_RegisterPalette(PaletteReferenceId(), OnPaletteMessage, kPaletteEnableFlags, PaletteGuid());
}

// The palette stays: it goes with the library.
GSErrCode ReleaseAddOn() { return NoError; }

// --- Menu command -------------------------------------------------------------------

GSErrCode OnMenuCommand(const API_MenuParams* menuParams) {
    if (menuParams == nullptr || menuParams->menuItemRef.menuResID != kMenuStringsId ||
        menuParams->menuItemRef.itemIndex != kMenuCommandIndex)
        return NoError;
    if (HasPaletteInstance() && GetPaletteInstance().IsVisible()) {
        GetPaletteInstance().HidePalette();
        return NoError;
    }
    if (!HasPaletteInstance()) CreatePaletteInstance();
    GetPaletteInstance().ShowPalette();
    return NoError;
}
