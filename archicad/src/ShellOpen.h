#pragma once
// The operating system's open action: the document opens in the application
// associated with its type. The path is handed over as one argument, never
// inside a command text. The result is not examined.

#include <string>

void OpenWithAssociatedApplication(const std::u16string& path);
