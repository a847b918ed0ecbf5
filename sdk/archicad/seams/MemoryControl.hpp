#pragma once
// Stand-in only (no counterpart in the kit): what the simulated host and the
// tests see of the memory manager and the handles, and how they make one
// allocation fail.

#include <cstddef>

#include "Definitions.hpp"

namespace acsdk {

struct GSROOT_DLL_EXPORT MemoryControl {
    // Blocks given by GS::MemoryManager and not yet freed, and their bytes.
    static std::size_t LiveAllocations() noexcept;
    static std::size_t LiveBytes() noexcept;
    // The most bytes live at once since ResetPeakBytes.
    static std::size_t PeakBytes() noexcept;
    static void ResetPeakBytes() noexcept;
    // The `nth` allocation from now (1: the next) fails as a full memory
    // does (GS::OutOfMemoryException or null, as the caller asked); 0
    // switches this off.
    static void FailAllocation(std::size_t nth) noexcept;

    // Handles given by BMAllocateHandle and not yet killed.
    static std::size_t LiveHandles() noexcept;
    // The next `count` handle allocations fail (0 switches this off).
    static void FailNextHandleAllocations(int count) noexcept;

    // On: large freed blocks go back to the system, as a real host's
    // allocator gives them back (a killed handle of 1 MiB or more, and what
    // GiveBackFreedMemory finds). Off (the default): freed memory stays in
    // the process for the next use, as the C library here keeps it.
    static void GiveBackLargeBlocks(bool on) noexcept;
    // With GiveBackLargeBlocks on, gives every freed block back now.
    static void GiveBackFreedMemory() noexcept;
};

}  // namespace acsdk
