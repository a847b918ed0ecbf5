#include "ShellOpen.h"

#include "Shell/Shell.h"

void OpenWithAssociatedApplication(const std::u16string& path) { Shell::OpenDocument(path); }
