// The module binding and the host calls of VCOM, as the SDK library provides
// them to every plug-in.

#include "VCOMHostTable.h"

CallBackPtr gCBP = nullptr;
VectorWorks::ISDK* gSDK = nullptr;

namespace {

// Replaced at every entry call; the host calls entries from one thread at a time.
IVCOMHostTable* gVCOMTable = nullptr;

constexpr const char* kMainPartition = "VWMainPartition";

}  // namespace

// Defined here, not by the plug-in: the SDK library releases what it caches
// before the module is unloaded. It keeps no counted host interface (gSDK is
// the host's singleton), so there is nothing to release.
extern "C" void GS_EXTERNAL_ENTRY plugin_module_deinit() {}

VCOMError GS_InitializeVCOM(void* cbpParam) {
    // Also what keeps plugin_module_deinit in every module linked with this library.
    plugin_module_deinit();
    const Sint32 version = plugin_module_ver();
    auto* callback = static_cast<CallBackPtr>(cbpParam);
    // Nothing from an earlier binding survives, so a host that now withholds
    // something leaves that pointer null rather than stale.
    gVCOMTable = callback != nullptr ? callback->VCOMTable(version) : nullptr;
    if (gVCOMTable != nullptr) gVCOMTable->BindMemoryPartition(kMainPartition);
    gCBP = callback;
    VCOMPtr<VectorWorks::ISDK> sdk(VectorWorks::IID_SDK);
    gSDK = sdk;
    return kVCOMError_NoError;
}

VCOMError GS_VWRegisterInterface(const VWIID& iid, const VWIID& iidContainer, void* argTable, bool cacheIt) {
    if (gVCOMTable == nullptr) return kVCOMError_NotInitialized;
    return gVCOMTable->RegisterInterface(argTable, iid, iidContainer, cacheIt);
}

VCOMError GS_VWQueryInterface(const VWIID& iid, IVWUnknown** ppInterface) {
    if (ppInterface == nullptr) return kVCOMError_InvalidArg;
    *ppInterface = nullptr;
    if (gVCOMTable == nullptr) return kVCOMError_NotInitialized;
    return gVCOMTable->QueryInterface(iid, ppInterface);
}

void GS_VWNotifyDeleteInterface(IVWUnknown* pInterface) {
    if (gVCOMTable != nullptr) gVCOMTable->NotifyDeleteInterface(pInterface);
}
