#include <windows.h>

#include <stdexcept>

#include "PluginLibrary.h"

namespace vwsim::detail {

PluginLibrary::PluginLibrary(const std::filesystem::path& path) {
    // Wide path: the plug-in may lie in a folder the ANSI code page cannot name.
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr)
        throw std::runtime_error("cannot load " + path.u8string() + ": error " + std::to_string(GetLastError()));
    handle_ = module;
}

PluginLibrary::~PluginLibrary() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* PluginLibrary::Find(const std::string& name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()));
}

}  // namespace vwsim::detail
