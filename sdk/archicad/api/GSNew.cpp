// The add-on's global operator new and delete, as GSNew.hpp declares them:
// every block of the add-on, its own and that of the standard library and the
// core linked into it, comes from the host's memory manager, and a block
// always goes back to the allocator that gave it. Part of the add-on library,
// so these stay inside each add-on (its exports are the two table exchanges
// only); the host modules and programs keep theirs. Over-aligned types, which
// GSNew.hpp leaves to the compiler's runtime, come from the memory manager
// too, so that nothing of the add-on's escapes it.

#include <cstddef>
#include <new>

#include "GSNew.hpp"

namespace {

using GS::MemoryManager;

std::size_t Alignment(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }

}  // namespace

void* operator new(std::size_t nBytes) { return MemoryManager::Allocate(nBytes, MemoryManager::ThrowGSMemoryFull); }
void* operator new[](std::size_t nBytes) { return MemoryManager::Allocate(nBytes, MemoryManager::ThrowGSMemoryFull); }
void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept {
    return MemoryManager::Allocate(nBytes, MemoryManager::ReturnNullPointer);
}
void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept {
    return MemoryManager::Allocate(nBytes, MemoryManager::ReturnNullPointer);
}
void operator delete(void* p) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, std::size_t) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemoryManager::Free(p); }

// --- Over-aligned types -----------------------------------------------------------

void* operator new(std::size_t nBytes, std::align_val_t alignment) {
    return MemoryManager::AlignedAllocate(nBytes, Alignment(alignment), MemoryManager::ThrowGSMemoryFull);
}
void* operator new[](std::size_t nBytes, std::align_val_t alignment) {
    return MemoryManager::AlignedAllocate(nBytes, Alignment(alignment), MemoryManager::ThrowGSMemoryFull);
}
void* operator new(std::size_t nBytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return MemoryManager::AlignedAllocate(nBytes, Alignment(alignment), MemoryManager::ReturnNullPointer);
}
void* operator new[](std::size_t nBytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return MemoryManager::AlignedAllocate(nBytes, Alignment(alignment), MemoryManager::ReturnNullPointer);
}
void operator delete(void* p, std::align_val_t) noexcept { MemoryManager::AlignedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { MemoryManager::AlignedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { MemoryManager::AlignedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { MemoryManager::AlignedFree(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManager::AlignedFree(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemoryManager::AlignedFree(p); }
