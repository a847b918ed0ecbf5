#ifndef TAVRO_APIENVIR_H
#define TAVRO_APIENVIR_H
// What the kit's headers need to know before ACAPinc.h: the platform, and
// that they are compiled into an Archicad extension. Every source that
// includes ACAPinc.h includes this first.

// _WIN32 rather than only _MSC_VER: clang and MinGW build for Windows too.
#if defined(_WIN32) && !defined(WINDOWS)
#define WINDOWS
#endif

#if defined(WINDOWS)
#include "Win32Interface.hpp"
#endif

#if !defined(ACExtension)
#define ACExtension
#endif

#endif
