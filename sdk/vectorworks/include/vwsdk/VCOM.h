#pragma once
// Reference counting between the host and its plug-ins: the base interface,
// the two counting templates plug-in objects are built on, and a counted
// pointer for host objects a plug-in obtains.

#include <atomic>
#include <utility>

#include "vwsdk/Types.h"

class IVWUnknown {
public:
    virtual ~IVWUnknown() = default;
    // Both answer the count after the change.
    virtual Sint32 AddRef() = 0;
    virtual Sint32 Release() = 0;
};

namespace VWFC {
// Tells the host that a host-owned plug-in object lost its last reference.
void NotifyLastReferenceGone(IVWUnknown* object);
// Tells the host that a host-owned plug-in object is being destroyed.
void NotifyDestroyed(IVWUnknown* object);
}  // namespace VWFC

namespace VWFC::detail {
// The count and the parent both counting templates keep; at zero the parent
// is released.
template <class Interface>
class VCOMCounted : public Interface {
protected:
    virtual void OnRefCountZero() {
        if (fParent != nullptr) {
            fParent->Release();
            fParent = nullptr;
        }
    }

    std::atomic<Sint32> fRefCnt{0};
    IVWUnknown* fParent = nullptr;
};
}  // namespace VWFC::detail

// For objects the host owns and destroys itself (extensions and what they
// hand out): at zero the parent is released and the host is told; the object
// stays alive until the host destroys it.
template <class Interface>
class VCOMImmediateImpl : public VWFC::detail::VCOMCounted<Interface> {
public:
    // The host owns the object, so it learns when the object is really gone.
    ~VCOMImmediateImpl() override { VWFC::NotifyDestroyed(this); }

    Sint32 AddRef() override { return ++this->fRefCnt; }

    Sint32 Release() override {
        const Sint32 count = --this->fRefCnt;
        if (count < 0) {
            // A release too many: the count stays at zero and nobody is told twice.
            this->fRefCnt = 0;
            return 0;
        }
        if (count == 0) {
            this->OnRefCountZero();
            VWFC::NotifyLastReferenceGone(this);
            return 0;
        }
        return count;
    }
};

// For objects that belong to whoever counts them: at zero the parent is
// released and the object deletes itself.
template <class Interface>
class VCOMImpl : public VWFC::detail::VCOMCounted<Interface> {
public:
    Sint32 AddRef() override { return ++this->fRefCnt; }

    Sint32 Release() override {
        const Sint32 count = --this->fRefCnt;
        if (count <= 0) {
            this->fRefCnt = 0;
            this->OnRefCountZero();
            delete this;
            return 0;
        }
        return count;
    }
};

// Holds one reference. Objects the host makes arrive with one reference for
// the caller, which Adopt takes over.
template <class T>
class VCOMPtr {
public:
    VCOMPtr() = default;
    explicit VCOMPtr(T* object) : fObject(object) {
        if (fObject != nullptr) fObject->AddRef();
    }
    static VCOMPtr Adopt(T* object) {
        VCOMPtr result;
        result.fObject = object;
        return result;
    }
    VCOMPtr(const VCOMPtr& other) : VCOMPtr(other.fObject) {}
    VCOMPtr(VCOMPtr&& other) noexcept : fObject(std::exchange(other.fObject, nullptr)) {}
    VCOMPtr& operator=(VCOMPtr other) noexcept {
        std::swap(fObject, other.fObject);
        return *this;
    }
    ~VCOMPtr() { Reset(); }

    void Reset() {
        if (T* object = std::exchange(fObject, nullptr)) object->Release();
    }
    // Releases what is held and hands out the slot for a host call that
    // answers an object with one reference for the caller.
    T** Receive() {
        Reset();
        return &fObject;
    }

    T* Get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    explicit operator bool() const { return fObject != nullptr; }

private:
    T* fObject = nullptr;
};
