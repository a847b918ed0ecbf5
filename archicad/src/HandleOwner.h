#pragma once
// Scoped owner of a memory handle: released on every path.

#include "APIEnvir.h"  // before any header of the kit
#include "BM.hpp"

class HandleOwner {
public:
    HandleOwner() = default;
    explicit HandleOwner(GSHandle handle) : handle_(handle) {}
    ~HandleOwner() { Release(); }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;

    GSHandle Get() const noexcept { return handle_; }
    void Reset(GSHandle handle) {
        Release();
        handle_ = handle;
    }
    void Release() {
        if (handle_ != nullptr) BMKillHandle(&handle_);
    }

private:
    GSHandle handle_ = nullptr;
};
