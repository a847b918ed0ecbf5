#pragma once
// The module interface between Vectorworks and its plug-ins (VCOM): entry
// actions, interface identifiers, reference counting, the host calls that
// register, make and retire interfaces, and the globals the SDK library
// keeps for the plug-in.

#include <atomic>
#include <cstring>

#include "Kernel/Base/TypesBase.h"
#include "Kernel/Config.h"

// --- Entry actions of plugin_module_main ---------------------------------------

const Sint32 kVCOMRegisterInterfaces = -3;  // register the module's interfaces
const Sint32 kVCOMQueryInterface = -4;      // make the object of one of them
const Sint32 kVCOMReleaseInterface = -5;    // destroy such an object

// --- Identifiers ------------------------------------------------------------------

// Calls through VCOM interfaces use the host's calling convention.
#ifdef _WINDOWS
#define VCOM_CALLTYPE __stdcall
#else
#define VCOM_CALLTYPE
#endif

// {data1-data2-data3-data4[0..1]-data4[2..7]}
struct VWIID {
    Uint32 data1;
    unsigned short data2;
    unsigned short data3;
    unsigned char data4[8];

    bool operator==(const VWIID& iid) const { return std::memcmp(this, &iid, sizeof(VWIID)) == 0; }
    bool operator!=(const VWIID& iid) const { return !(*this == iid); }
};

// The identifier a group of interfaces (extensions of one kind) is filed under.
typedef VWIID VWGroupID;

// Interfaces take part in dynamic_cast across the library boundary.
#ifdef _WINDOWS
#define DYNAMIC_ATTRIBUTE
#else
#define DYNAMIC_ATTRIBUTE __attribute__((visibility("default")))
#endif

// --- Counted interfaces -----------------------------------------------------------

class DYNAMIC_ATTRIBUTE IVWUnknown {
public:
    virtual ~IVWUnknown() {}
    // Both answer the count after the change.
    virtual Sint32 VCOM_CALLTYPE AddRef() = 0;
    virtual Sint32 VCOM_CALLTYPE Release() = 0;
};

// The host keeps one instance of such an interface for its whole run.
class DYNAMIC_ATTRIBUTE IVWSingletonUnknown : public IVWUnknown {};

typedef Sint32 VCOMError;

const VCOMError kVCOMError_NoError = 0;
const VCOMError kVCOMError_Failed = 1;
const VCOMError kVCOMError_NotInitialized = 4;
const VCOMError kVCOMError_NoInterface = 5;
const VCOMError kVCOMError_NoInstance = 12;
const VCOMError kVCOMError_InvalidArg = 15;
const VCOMError kVCOMError_Canceled = 16;

// --- Host calls (defined by the SDK library) -----------------------------------------

// Binds the module to the host at the start of every entry call: lets go of
// what an earlier binding cached, learns the host's VCOM table announcing the
// module's SDK version, binds the host memory partition "VWMainPartition",
// keeps the callback in gCBP and the host's main interface in gSDK.
VCOMError GS_InitializeVCOM(void* cbpParam);
// Files interface iid of the module under the group iidContainer. cacheIt:
// the host may keep the registration from one run to the next.
VCOMError GS_VWRegisterInterface(const VWIID& iid, const VWIID& iidContainer, void* argTable, bool cacheIt = true);
// An object of the interface iid with one reference for the caller.
VCOMError GS_VWQueryInterface(const VWIID& iid, IVWUnknown** ppInterface);
// Tells the host that the last reference to one of the module's objects is
// gone; the host then destroys it at once (plugin_module_main, release).
void GS_VWNotifyDeleteInterface(IVWUnknown* pInterface);

// --- Counted pointer ------------------------------------------------------------------

// Holds one reference. Made from a pointer it adds one; made from an
// identifier it takes over the one the host hands out; the address (&p) is
// the slot for a host call that hands out an object with one reference for
// the caller (whatever was held there is not released first).
template <class T>
class VCOMPtr {
public:
    VCOMPtr() { fPtr = nullptr; }
    VCOMPtr(T* ptr) {
        fPtr = ptr;
        if (fPtr) fPtr->AddRef();
    }
    VCOMPtr(const VWIID& iid) {
        fPtr = nullptr;
        this->Query(iid);
    }
    VCOMPtr(const VCOMPtr& p) {
        fPtr = p.fPtr;
        if (fPtr) fPtr->AddRef();
    }
    ~VCOMPtr() { this->Release(); }

    VCOMError Query(const VWIID& iid) {
        this->Release();
        IVWUnknown* pInterface = nullptr;
        const VCOMError err = ::GS_VWQueryInterface(iid, &pInterface);
        if (err == kVCOMError_NoError) fPtr = static_cast<T*>(pInterface);
        return err;
    }
    void AddRef() {
        if (fPtr) fPtr->AddRef();
    }
    Sint32 Release() {
        Sint32 res = 0;
        if (fPtr) res = fPtr->Release();
        fPtr = nullptr;
        return res;
    }

    VCOMPtr& operator=(T* ptr) {
        T* pOld = fPtr;
        fPtr = ptr;
        if (fPtr) fPtr->AddRef();
        if (pOld) pOld->Release();
        return *this;
    }
    VCOMPtr& operator=(const VCOMPtr& p) { return *this = p.fPtr; }

    T* operator->() const { return fPtr; }
    T** operator&() { return &fPtr; }
    operator T*() const { return fPtr; }

protected:
    T* Get() const { return fPtr; }
    void Set(T* p) { fPtr = p; }

private:
    T* fPtr;
};

typedef VCOMPtr<IVWUnknown> IVWUnknownPtr;

// --- Counting templates for the module's own objects ------------------------------------

typedef Sint32 RefNumPrec;
typedef std::atomic<RefNumPrec> RefNumType;

namespace VWFC::detail {
// What both counting templates share: the count and the parent counted for
// as long as the object has references.
template <class Interface>
class VCOMCounted : public Interface {
public:
    VCOMCounted() {
        fRefCnt = 0;
        fParent = nullptr;
    }
    VCOMCounted(IVWUnknown* parent) {
        fRefCnt = 0;
        fParent = parent;
        if (fParent) fParent->AddRef();
    }
    VCOMCounted(const VCOMCounted&) = delete;
    VCOMCounted& operator=(const VCOMCounted&) = delete;
    virtual ~VCOMCounted() {}

    virtual RefNumPrec VCOM_CALLTYPE AddRef() { return ++fRefCnt; }

protected:
    // The count after one release; -1 for a release too many, after which
    // the count stays at zero and nobody is told twice.
    RefNumPrec DropReference() {
        const RefNumPrec localRefCnt = --fRefCnt;
        if (localRefCnt < 0) fRefCnt = 0;
        return localRefCnt < 0 ? -1 : localRefCnt;
    }

    virtual void OnRefCountZero() {
        if (fParent) fParent->Release();
        fParent = nullptr;
    }

    RefNumType fRefCnt;
    IVWUnknown* fParent;
};
}  // namespace VWFC::detail

// Late destruction: at zero the parent is released and nothing else happens;
// whoever owns the object destroys it.
template <class Interface>
class VCOMImpl : public VWFC::detail::VCOMCounted<Interface> {
public:
    using VWFC::detail::VCOMCounted<Interface>::VCOMCounted;

    virtual RefNumPrec VCOM_CALLTYPE Release() {
        const RefNumPrec localRefCnt = this->DropReference();
        if (localRefCnt == 0) this->OnRefCountZero();
        return localRefCnt < 0 ? 0 : localRefCnt;
    }
};

// Immediate destruction: at zero the parent is released and the host is told,
// which destroys the object before the call returns.
template <class Interface>
class VCOMImmediateImpl : public VWFC::detail::VCOMCounted<Interface> {
public:
    using VWFC::detail::VCOMCounted<Interface>::VCOMCounted;

    virtual RefNumPrec VCOM_CALLTYPE Release() {
        const RefNumPrec localRefCnt = this->DropReference();
        if (localRefCnt == 0) {
            this->OnRefCountZero();
            ::GS_VWNotifyDeleteInterface(this);
            return 0;  // the object may be gone now
        }
        return localRefCnt < 0 ? 0 : localRefCnt;
    }
};

// --- What the host hands every entry call, and the SDK library's globals -------------------

// Opaque to the plug-in; valid for the module's whole life.
struct CallBackBlock;
typedef CallBackBlock* CallBackPtr;

// The callback of the latest entry call.
extern CallBackPtr gCBP;

namespace VectorWorks {
class ISDK;
}
// The host's main interface, a singleton of the host's: the pointer stays
// valid while the host runs and holds no reference of its own. Null when the
// host gave none.
extern VectorWorks::ISDK* gSDK;
