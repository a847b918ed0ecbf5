#include "vwsdk/VWFC.h"

namespace VWFC {
namespace {

// Process-wide, replaced on every entry call; the host calls entries from
// one thread at a time.
CallBackPtr gCallback = nullptr;
IVWServiceTable* gServices = nullptr;
ISDK* gSDK = nullptr;

}  // namespace

namespace PluginSupport {

void BindModule(CallBackPtr callback) {
    // Nothing from an earlier binding survives, so a host that now withholds
    // something leaves that pointer null rather than stale.
    UnbindModule();
    if (callback == nullptr) return;
    gServices = callback->GetServiceTable(kModuleVersion);
    if (gServices == nullptr) return;
    gServices->BindMemoryPartition(kMainPartition);
    gCallback = callback;
    IVWUnknown* sdk = nullptr;
    if (gServices->MakeObject(IID_VectorworksSDK, &sdk) == 0) gSDK = static_cast<ISDK*>(sdk);
}

void UnbindModule() {
    if (gSDK != nullptr) {
        gSDK->Release();
        gSDK = nullptr;
    }
    // The service table and the callback are the host's, not counted.
    gServices = nullptr;
    gCallback = nullptr;
}

}  // namespace PluginSupport

CallBackPtr HostCallback() { return gCallback; }
IVWServiceTable* Services() { return gServices; }
ISDK* SDK() { return gSDK; }

void NotifyLastReferenceGone(IVWUnknown* object) {
    if (gServices != nullptr) gServices->LastReferenceGone(object);
}

void NotifyDestroyed(IVWUnknown* object) {
    if (gServices != nullptr) gServices->ObjectDestroyed(object);
}

}  // namespace VWFC
