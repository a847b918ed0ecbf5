// The probe's environment header, as the add-on's own archicad/src/APIEnvir.h:
// the kit keys its Windows code on WINDOWS, which no compiler defines.
#pragma once

#if defined(_WIN32) || defined(_MSC_VER)
#ifndef WINDOWS
#define WINDOWS
#endif
#endif

#ifndef ACExtension
#define ACExtension
#endif

#ifdef WINDOWS
#include "Win32Interface.hpp"
#endif
