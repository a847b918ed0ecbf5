#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "simhost/LoadedLibrary.h"

namespace simhost {

LoadedLibrary::LoadedLibrary(const std::filesystem::path& path) {
    // Local symbols, as a host keeps each plug-in's to itself: two copies of a
    // plug-in (from different folders) must not share their globals.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        throw std::runtime_error("cannot load " + path.string() + ": " + (reason ? reason : "unknown"));
    }
}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace simhost
