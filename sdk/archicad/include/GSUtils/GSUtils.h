#pragma once
// Operating-system helpers of the host.

#include <string>

#include "GSRoot/GSRoot.h"

#if defined(GSUTILS_BUILDING)
#define GSUTILS_DLL ACSDK_EXPORT
#else
#define GSUTILS_DLL ACSDK_IMPORT
#endif

namespace OSUtils {

// Hands the address to the system's default browser; false when that failed.
GSUTILS_DLL bool OpenWithDefaultBrowser(const GS::UniString& url);

// --- Host side: the simulated host records instead of launching ----------------
class GSUTILS_DLL HostSeam {
public:
    virtual ~HostSeam();
    virtual bool OpenWithDefaultBrowser(const std::string& utf8Url) = 0;
};
// With none installed, nothing is opened and the answer is false.
GSUTILS_DLL void InstallHostSeam(HostSeam* seam);

}  // namespace OSUtils
