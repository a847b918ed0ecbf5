#include <dlfcn.h>

#include <filesystem>

#include "ResourceFile.h"

namespace RS::detail {

std::optional<ResourceSet> ReadModuleResources(const void* moduleInstance) {
    Dl_info info{};
    if (moduleInstance == nullptr || dladdr(moduleInstance, &info) == 0 || info.dli_fname == nullptr)
        return std::nullopt;
    std::filesystem::path library(info.dli_fname);
    return ReadResourceFile(library.replace_extension(".grc").u8string());
}

}  // namespace RS::detail
