#pragma once
// Export switch and constants of the stand-in dialog manager.

#include "GSRoot.hpp"

#if defined(DG_BUILDING)
#define DG_DLL_EXPORT ACSDK_EXPORT
#else
#define DG_DLL_EXPORT ACSDK_IMPORT
#endif

#define DG_DF_FIRST -32768  // ModelessBase::Show: where the window last was
