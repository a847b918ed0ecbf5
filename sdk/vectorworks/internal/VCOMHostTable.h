#pragma once
// How the SDK library reaches the host: the host's callback block, opaque to
// the plug-in, leads to the host's VCOM table. Seen only by the stand-in SDK
// library and the simulated host, as the real table is internal to VWSDK.lib
// and Vectorworks.

#include "VectorworksSDK.h"

class IVCOMHostTable {
public:
    // GS_VWRegisterInterface: moduleInfo is what plugin_module_main was given.
    virtual VCOMError RegisterInterface(void* moduleInfo, const VWIID& iid, const VWIID& iidContainer,
                                        bool cacheIt) = 0;
    // GS_VWQueryInterface: an object with one reference for the caller.
    virtual VCOMError QueryInterface(const VWIID& iid, IVWUnknown** ppInterface) = 0;
    // GS_VWNotifyDeleteInterface.
    virtual void NotifyDeleteInterface(IVWUnknown* pInterface) = 0;
    // The host memory partition host strings are allocated from.
    virtual void BindMemoryPartition(const char* name) = 0;

protected:
    ~IVCOMHostTable() = default;
};

struct CallBackBlock {
    // The host's VCOM table for a module built for that SDK version; null
    // when the host gives none.
    virtual IVCOMHostTable* VCOMTable(Sint32 sdkVersion) = 0;

protected:
    ~CallBackBlock() = default;
};
