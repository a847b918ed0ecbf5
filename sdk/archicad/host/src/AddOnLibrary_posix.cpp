#include <dlfcn.h>

#include <stdexcept>

#include "acsim/AddOnLibrary.h"

namespace acsim {

AddOnLibrary::AddOnLibrary(const std::filesystem::path& path) {
    // Local binding, as a host keeps each add-on's symbols to itself.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* error = dlerror();
        throw std::runtime_error("cannot load add-on " + path.string() + ": " + (error ? error : "unknown"));
    }
}

AddOnLibrary::~AddOnLibrary() {
    if (handle_) dlclose(handle_);
}

void* AddOnLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace acsim
