#include <windows.h>

#include <stdexcept>
#include <string>

#include "simhost/LoadedLibrary.h"

namespace simhost {

LoadedLibrary::LoadedLibrary(const std::filesystem::path& path) {
    // Wide path: the plug-in may lie in a folder the ANSI code page cannot name.
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr)
        throw std::runtime_error("cannot load " + path.u8string() + ": error " + std::to_string(GetLastError()));
    handle_ = module;
}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedLibrary::Symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace simhost
