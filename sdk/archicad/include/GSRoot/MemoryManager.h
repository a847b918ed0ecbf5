#pragma once
// The host's memory manager. Every GSRoot container, counted reference, host
// object and memory handle takes its memory from here, so the simulated host
// can tell how many blocks and handles the add-on still holds.

#include <limits>
#include <new>

#include "GSRoot/Definitions.h"

namespace GS {

class GSROOT_DLL MemoryManager {
public:
    // Throws std::bad_alloc when the block cannot be given.
    static void* Allocate(std::size_t size);
    static void Free(void* block) noexcept;

    // Blocks given by Allocate and not yet freed.
    static std::size_t LiveAllocations() noexcept;
};

// Standard allocator on top of the memory manager, for GSRoot containers.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(MemoryManager::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { MemoryManager::Free(p); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const Allocator<U>&) const noexcept { return false; }
};

// Base for host objects created with new: their memory comes from the
// memory manager as well.
class GSROOT_DLL ManagedObject {
public:
    static void* operator new(std::size_t size) { return MemoryManager::Allocate(size); }
    static void operator delete(void* block) noexcept { MemoryManager::Free(block); }
};

}  // namespace GS
