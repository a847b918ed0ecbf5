#pragma once
// Platform switches of the stand-in SDK. A Windows build defines _WINDOWS, as
// Vectorworks plug-in projects do; the Linux build stands in for the hosts
// and exports the way a macOS build would.

#ifdef _WINDOWS
#define GS_WIN 1
#define GS_MAC 0
#define GS_EXTERNAL_ENTRY __declspec(dllexport)
#else
#define GS_WIN 0
#define GS_MAC 0
#define GS_EXTERNAL_ENTRY __attribute__((visibility("default")))
#endif
