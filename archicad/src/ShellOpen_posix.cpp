// Off Windows the kit has no open action: the stand-in kit's Shell module
// (simulated hosts only) takes its place.
#include "ShellOpen.h"

#include "Shell.hpp"

void OpenWithAssociatedApplication(const std::u16string& path) { Shell::OpenDocument(path); }
