// The three entry points Vectorworks calls.

#include <new>

#include "ExtTavroMenu.h"
#include "ExtTavroPalette.h"
#include "ExtensionIds.h"
#include "ResourceKeys.h"
#include "vwsdk/PluginEntry.h"
#include "vwsdk/VWFC.h"

namespace {

using WebPalette::CExtTavroMenu;
using WebPalette::CExtTavroPalette;
using WebPalette::kMenuExtensionId;
using WebPalette::kPaletteExtensionId;

Sint32 RegisterExtensions(void* moduleInfo) {
    IVWServiceTable* services = VWFC::Services();
    // A host that gave no service table cannot take registrations.
    if (services == nullptr) return kModuleResult_Failed;
    services->RegisterExtension(moduleInfo, kMenuExtensionId, IID_ExtensionMenu, true);
    services->RegisterExtension(moduleInfo, kPaletteExtensionId, IID_ExtensionWebPalette, true);
    return kModuleResult_Done;
}

Sint32 CreateExtension(const VWIID& iid, IVWUnknown*& object, CallBackPtr callback) {
    bool failed = false;
    if (iid == kMenuExtensionId) {
        auto* menu = new (std::nothrow) CExtTavroMenu(callback);
        object = menu != nullptr ? static_cast<IExtensionMenu*>(menu) : nullptr;
        failed = failed || menu == nullptr;
    }
    if (iid == kPaletteExtensionId) {
        auto* palette = new (std::nothrow) CExtTavroPalette(callback);
        object = palette != nullptr ? static_cast<IExtensionWebPalette*>(palette) : nullptr;
        failed = failed || palette == nullptr;
    }
    return failed ? kModuleResult_Failed : kModuleResult_Done;
}

// Answers 12 for either extension, whether or not the object was ours.
Sint32 ReleaseExtension(const VWIID& iid, IVWUnknown*& object) {
    if (iid == kMenuExtensionId) {
        if (auto* menu = dynamic_cast<CExtTavroMenu*>(object)) {
            delete menu;
            object = nullptr;
        }
        return kModuleResult_Failed;
    }
    if (iid == kPaletteExtensionId) {
        if (auto* palette = dynamic_cast<CExtTavroPalette*>(object)) {
            delete palette;
            object = nullptr;
        }
        return kModuleResult_Failed;
    }
    return kModuleResult_Done;
}

}  // namespace

const char* VWFC::PluginModuleName() { return WebPalette::kModuleName; }

extern "C" {

VW_EXPORT Sint32 plugin_module_main(Sint32 action, void* moduleInfo, const VWIID& iid, IVWUnknown*& object,
                                    CallBackPtr callback) {
    VWFC::PluginSupport::BindModule(callback);
    switch (action) {
        case kModuleAction_Register: return RegisterExtensions(moduleInfo);
        case kModuleAction_Create: return CreateExtension(iid, object, callback);
        case kModuleAction_Release: return ReleaseExtension(iid, object);
        default: return kModuleResult_Done;
    }
}

VW_EXPORT Sint32 plugin_module_ver() { return VWFC::PluginSupport::kModuleVersion; }

VW_EXPORT void plugin_module_deinit() { VWFC::PluginSupport::UnbindModule(); }

}  // extern "C"
