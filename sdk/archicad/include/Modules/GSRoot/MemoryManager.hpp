#pragma once
// The host's memory manager. Every GSRoot container, counted reference, host
// object and memory handle takes its memory from here, and so does every
// allocation of an add-on (GSNew.hpp routes its operator new here).

#include <limits>
#include <new>

#include "Definitions.hpp"

namespace GS {

class GSROOT_DLL_EXPORT MemoryManager {
public:
    // What an allocation that cannot be served does: throw
    // GS::OutOfMemoryException, or answer null.
    enum ExceptionBehaviour { ThrowGSMemoryFull, ReturnNullPointer };

    static void* Allocate(size_t size, ExceptionBehaviour exc = ReturnNullPointer, bool logFailure = true);
    // alignment: a power of two.
    static void* AlignedAllocate(size_t size, size_t alignment, ExceptionBehaviour exc = ReturnNullPointer,
                                 bool logFailure = true);
    // Takes only blocks that this manager gave and not yet freed; any other
    // pointer aborts the process, as a corrupted heap would. Null is ignored.
    static void Free(void* memory);
    static void AlignedFree(void* memory);
};

// Standard allocator on top of the memory manager, for GSRoot containers.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(MemoryManager::Allocate(n * sizeof(T), MemoryManager::ThrowGSMemoryFull));
    }
    void deallocate(T* p, std::size_t) noexcept { MemoryManager::Free(p); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const Allocator<U>&) const noexcept { return false; }
};

// Base of the stand-in's host objects: their memory comes from the memory
// manager whichever module creates or deletes them.
class GSROOT_DLL_EXPORT ManagedObject {
public:
    static void* operator new(std::size_t size) { return MemoryManager::Allocate(size, MemoryManager::ThrowGSMemoryFull); }
    static void operator delete(void* block) noexcept { MemoryManager::Free(block); }
};

}  // namespace GS
