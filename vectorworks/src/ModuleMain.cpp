// The three entry points Vectorworks calls: plugin_module_ver and
// plugin_module_main here, plugin_module_deinit in the SDK library.

#include "StdAfx.h"

#include <new>

#include "ExtTavroMenu.h"
#include "ExtTavroPalette.h"
#include "ExtensionIds.h"
#include "ResourceKeys.h"

namespace {

using VectorWorks::Extension::GROUPID_ExtensionMenu;
using VectorWorks::Extension::GROUPID_ExtensionWebPalettes;
using VectorWorks::Extension::IExtensionMenu;
using VectorWorks::Extension::IExtensionWebPalette;
using WebPalette::CExtTavroMenu;
using WebPalette::CExtTavroPalette;
using WebPalette::kMenuExtensionId;
using WebPalette::kPaletteExtensionId;

// The host may keep both registrations from one run to the next.
constexpr bool kCacheRegistration = true;

// The menu registration doubles as the test for a missing VCOM table: kVCOMError_NotInitialized
// ends the function before the palette is registered.
Sint32 RegisterExtensions(void* moduleInfo) {
    // A host that gave no VCOM table cannot take registrations.
    if (::GS_VWRegisterInterface(kMenuExtensionId, GROUPID_ExtensionMenu, moduleInfo, kCacheRegistration) ==
        kVCOMError_NotInitialized)
        return kVCOMError_NoInstance;
    ::GS_VWRegisterInterface(kPaletteExtensionId, GROUPID_ExtensionWebPalettes, moduleInfo, kCacheRegistration);
    return kVCOMError_NoError;
}

// Builds the object that iid names and hands it over through inOutInterface. An identifier that is
// neither of the two leaves the pointer untouched and still answers kVCOMError_NoError.
Sint32 CreateExtension(const VWIID& iid, IVWUnknown*& inOutInterface, CallBackPtr cbp) {
    bool failed = false;
    if (iid == kMenuExtensionId) {
        auto* menu = new (std::nothrow) CExtTavroMenu(cbp);
        // The cast fixes which base the IVWUnknown pointer is reached through. A failed allocation
        // yields null here instead of an exception, stores null for the host and turns the answer
        // into kVCOMError_NoInstance.
        inOutInterface = menu != nullptr ? static_cast<IExtensionMenu*>(menu) : nullptr;
        failed = failed || menu == nullptr;
    }
    if (iid == kPaletteExtensionId) {
        auto* palette = new (std::nothrow) CExtTavroPalette(cbp);
        inOutInterface = palette != nullptr ? static_cast<IExtensionWebPalette*>(palette) : nullptr;
        failed = failed || palette == nullptr;
    }
    return failed ? kVCOMError_NoInstance : kVCOMError_NoError;
}

// Answers kVCOMError_NoInstance for either extension, whether or not the
// object was ours.
Sint32 ReleaseExtension(const VWIID& iid, IVWUnknown*& inOutInterface) {
    if (iid == kMenuExtensionId) {
        // The cast gives null for a null pointer or an object of another class; nothing is deleted
        // then and the pointer keeps its value. After a delete it is cleared, so the host is not
        // left with a dangling one.
        if (auto* menu = dynamic_cast<CExtTavroMenu*>(inOutInterface)) {
            delete menu;
            inOutInterface = nullptr;
        }
        return kVCOMError_NoInstance;
    }
    if (iid == kPaletteExtensionId) {
        if (auto* palette = dynamic_cast<CExtTavroPalette*>(inOutInterface)) {
            delete palette;
            inOutInterface = nullptr;
        }
        return kVCOMError_NoInstance;
    }
    return kVCOMError_NoError;
}

}  // namespace

const char* DefaultPluginVWRIdentifier() { return WebPalette::kModuleName; }

extern "C" Sint32 GS_EXTERNAL_ENTRY plugin_module_ver() { return SDK_VERSION; }

extern "C" Sint32 GS_EXTERNAL_ENTRY plugin_module_main(Sint32 action, void* moduleInfo, const VWIID& iid,
                                                       IVWUnknown*& inOutInterface, CallBackPtr cbp) {
    ::GS_InitializeVCOM(cbp);
    // VCOM has been set up from cbp by now, whatever the action, because registration depends on
    // its table. An action not listed here does nothing and counts as success.
    switch (action) {
        case kVCOMRegisterInterfaces: return RegisterExtensions(moduleInfo);
        case kVCOMQueryInterface: return CreateExtension(iid, inOutInterface, cbp);
        case kVCOMReleaseInterface: return ReleaseExtension(iid, inOutInterface);
        default: return kVCOMError_NoError;
    }
}
