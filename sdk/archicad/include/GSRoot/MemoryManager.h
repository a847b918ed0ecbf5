#pragma once
// The host's memory manager. Every GSRoot container, counted reference, host
// object and memory handle takes its memory from here, and so does every
// allocation of the add-on (its operator new), so the simulated host can tell
// how many blocks and handles the add-on still holds.

#include <limits>
#include <new>

#include "GSRoot/Definitions.h"

namespace GS {

class GSROOT_DLL MemoryManager {
public:
    // Throws std::bad_alloc when the block cannot be given. The block is
    // aligned for any type, or to `alignment` (a power of two).
    static void* Allocate(std::size_t size);
    static void* Allocate(std::size_t size, std::size_t alignment);
    // Takes only blocks that Allocate gave and not yet freed; any other
    // pointer aborts the process, as a corrupted heap would.
    static void Free(void* block) noexcept;

    // Blocks given by Allocate and not yet freed, and their bytes.
    static std::size_t LiveAllocations() noexcept;
    static std::size_t LiveBytes() noexcept;
    // The most bytes live at once since ResetPeakBytes.
    static std::size_t PeakBytes() noexcept;
    static void ResetPeakBytes() noexcept;

    // For the simulated host: the `nth` allocation from now (1: the next)
    // throws std::bad_alloc; 0 switches this off.
    static void FailAllocation(std::size_t nth) noexcept;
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
// memory manager whichever module creates or deletes them.
class GSROOT_DLL ManagedObject {
public:
    static void* operator new(std::size_t size) { return MemoryManager::Allocate(size); }
    static void operator delete(void* block) noexcept { MemoryManager::Free(block); }
};

}  // namespace GS
