#include <dlfcn.h>

#include <stdexcept>

#include "PluginLibrary.h"

namespace vwsim::detail {

PluginLibrary::PluginLibrary(const std::filesystem::path& path) {
    // Local symbols: two copies of the plug-in (from different folders) must
    // not share the framework's globals.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        throw std::runtime_error("cannot load " + path.string() + ": " + (reason ? reason : "unknown"));
    }
}

PluginLibrary::~PluginLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

void* PluginLibrary::Find(const std::string& name) const { return dlsym(handle_, name.c_str()); }

}  // namespace vwsim::detail
