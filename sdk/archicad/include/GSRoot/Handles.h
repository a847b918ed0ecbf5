#pragma once
// Relocatable memory handles of the host's memory manager.

#include "GSRoot/Definitions.h"

// Flags and action code are accepted as given (the add-on passes 2 and 0);
// a failed allocation answers null and BMError reports ErrMemoryFull.
GSROOT_DLL GSHandle BMAllocateHandle(GSSize size, Int32 flags, Int16 actionCode);
GSROOT_DLL GSSize BMGetHandleSize(GSConstHandle handle);
// Releases the handle and sets *handle to null; a null handle is ignored.
GSROOT_DLL void BMKillHandle(GSHandle* handle);
// Result of the last handle operation of this module.
GSROOT_DLL GSErrCode BMError();

namespace GS {

// For the simulated host: live handles, and a way to make the next
// allocations fail.
struct GSROOT_DLL HandleControl {
    static std::size_t LiveHandles() noexcept;
    // The next `count` handle allocations fail (0 switches this off).
    static void FailNextAllocations(int count) noexcept;
};

}  // namespace GS
