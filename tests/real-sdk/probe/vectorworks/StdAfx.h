// The probe's prefix, laid out as the plug-in's own vectorworks/src/StdAfx.h:
// the lean Windows headers, then the SDK's umbrella header.
#pragma once

#ifdef _WINDOWS
#define VC_EXTRALEAN
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "VectorworksSDK.h"
