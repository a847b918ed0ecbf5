#include "ModuleLocation.h"

#include <dlfcn.h>

namespace VWFC::detail {

std::filesystem::path ModuleFolder() {
    Dl_info info{};
    // Any address inside this library names it.
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::absolute(info.dli_fname).parent_path();
}

}  // namespace VWFC::detail
