#include <windows.h>
#include <shellapi.h>

#include "ShellOpen.h"

// The path is the file to open, not a command: no interpreter sees it.
void OpenWithAssociatedApplication(const std::u16string& path) {
    ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(path.c_str()), nullptr, nullptr, SW_SHOWNORMAL);
}
