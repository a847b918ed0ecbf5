/*
 * Finds the folder of this library on Windows, going from a code address to the module handle to
 * the file path.
 */
#include "ModuleLocation.h"

#include <windows.h>

namespace VWFC::detail {

std::filesystem::path ModuleFolder() {
    HMODULE module = nullptr;
    // Any address inside this library names it.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ModuleFolder), &module))
        return {};
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
    // A length equal to the buffer size means the path was cut off.
    if (length == 0 || length >= std::size(path)) return {};
    return std::filesystem::path(path).parent_path();
}

}  // namespace VWFC::detail
