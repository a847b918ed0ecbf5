// Force-included by scripts/check-real-sdk.sh ahead of every Vectorworks
// source; never part of the plug-in or its Visual Studio build.
//
// Kernel/API/VWVariant.h calls ::GS_NewPtr and ::GS_DisposePtr inside
// templates before the SDK declares them (APIBase.Legacy.Defs.h, later in
// VectorworksSDK.h). MSVC looks such names up only when a template is used;
// clang looks them up where the template is written. Declared here first, as
// the SDK declares them, clang finds them too.
#pragma once
#include <cstddef>

struct CallBackBlock;
typedef CallBackBlock* CallBackPtr;
extern "C" void GS_DisposePtr(CallBackPtr, void* block);
extern "C" void* GS_NewPtr(CallBackPtr, std::size_t bytes);
