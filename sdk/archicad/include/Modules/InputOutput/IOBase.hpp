#pragma once
// Basics of the host's file layer.

#include "GSRoot.hpp"

#if defined(INPUTOUTPUT_BUILDING)
#define IO_DLL_EXPORT ACSDK_EXPORT
#else
#define IO_DLL_EXPORT ACSDK_IMPORT
#endif

namespace IO {

// What an operation does when the system denies access.
enum AccessDeniedTreatment {
    AccessDeniedIsAllowed,                 // fail at once
    AccessDeniedIsError,                   // retry a few times, then fail
    AccessDeniedIsErrorInPrivateLocations  // the default
};

}  // namespace IO
