#pragma once
// Stand-in only, for the platforms other than Windows (the kit has no such
// module): the operating system's open action. The document path is handed
// over as one argument, never inside a command text.

#include <string>

#include "Definitions.hpp"

#if defined(SHELL_BUILDING)
#define SHELL_DLL ACSDK_EXPORT
#else
#define SHELL_DLL ACSDK_IMPORT
#endif

namespace Shell {

// Asks the shell to open the document in the application associated with its
// type; false when the shell refused.
SHELL_DLL bool OpenDocument(const std::u16string& path);

// --- Host side: the simulated host records instead of launching ----------------
class SHELL_DLL HostSeam {
public:
    virtual ~HostSeam();
    virtual bool OpenDocument(const std::u16string& path) = 0;
};
// With none installed, nothing is opened and the answer is false.
SHELL_DLL void InstallHostSeam(HostSeam* seam);

}  // namespace Shell
