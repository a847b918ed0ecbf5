#pragma once
// Handing documents and addresses to the programs the system associates
// with them.

#include "Definitions.hpp"

#if defined(GSUTILS_BUILDING)
#define GSUTILS_DLL_EXPORT_CPP ACSDK_EXPORT
#else
#define GSUTILS_DLL_EXPORT_CPP ACSDK_IMPORT
#endif
#define GSU_CALL

namespace GS {
class UniString;
}

namespace OSUtils {

// Hands the address to the system's default browser; false when that failed.
GSUTILS_DLL_EXPORT_CPP bool GSU_CALL OpenWithDefaultBrowser(const GS::UniString& url);

}  // namespace OSUtils
