#pragma once
// Relocatable memory handles of the host's memory manager.

#include "Definitions.hpp"

// Flags and action code are accepted as given; a failed allocation answers
// null and BMError reports ErrMemoryFull.
GSROOT_DLL_EXPORT GSHandle BMAllocateHandle(GSSize nBytes, GSFlags allocFlags, short actionCode);
GSROOT_DLL_EXPORT GSSize BMGetHandleSize(GSConstHandle handle);
// Releases the handle and sets *handle to null; a null handle is ignored.
GSROOT_DLL_EXPORT void BMKillHandle(GSHandle* handle);
// Result of the last handle operation.
GSROOT_DLL_EXPORT GSErrCode BMError();
