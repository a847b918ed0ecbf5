// Every allocation of the add-on, its own and that of the standard library and
// the core linked into it, comes from the host's memory manager: the host
// accounts for the add-on's memory, and a block always goes back to the
// allocator that gave it. These replacements stay inside the library (its
// exports are the two table exchanges only); the host modules keep theirs.

#include <cstddef>
#include <new>

#include "GSRoot/MemoryManager.h"

namespace {

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return GS::MemoryManager::Allocate(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

constexpr std::size_t kDefaultAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
std::size_t Alignment(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }

}  // namespace

// --- Allocation -------------------------------------------------------------------

void* operator new(std::size_t size) { return GS::MemoryManager::Allocate(size, kDefaultAlignment); }
void* operator new[](std::size_t size) { return GS::MemoryManager::Allocate(size, kDefaultAlignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kDefaultAlignment); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, kDefaultAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return GS::MemoryManager::Allocate(size, Alignment(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return GS::MemoryManager::Allocate(size, Alignment(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, Alignment(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, Alignment(alignment));
}

// --- Release: the memory manager knows each block's size and alignment ----------

void operator delete(void* block) noexcept { GS::MemoryManager::Free(block); }
void operator delete[](void* block) noexcept { GS::MemoryManager::Free(block); }
void operator delete(void* block, std::size_t) noexcept { GS::MemoryManager::Free(block); }
void operator delete[](void* block, std::size_t) noexcept { GS::MemoryManager::Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { GS::MemoryManager::Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { GS::MemoryManager::Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { GS::MemoryManager::Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { GS::MemoryManager::Free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { GS::MemoryManager::Free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { GS::MemoryManager::Free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { GS::MemoryManager::Free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    GS::MemoryManager::Free(block);
}
