#pragma once
// The one prefix of the plug-in: every source includes it first. On Windows
// the system headers come before the SDK, as Vectorworks plug-ins have them.

#ifdef _WINDOWS
#ifndef VC_EXTRALEAN
#define VC_EXTRALEAN
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "VectorworksSDK.h"
