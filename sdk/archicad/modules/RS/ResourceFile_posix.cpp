/*
 * Asks the dynamic loader which library file holds an address and reads the .grc file beside it;
 * data files are then read whole from the set's folder.
 */
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ResourceFile.h"

namespace RS::detail {

std::optional<ResourceSet> ReadModuleResources(const void* addressInLibrary) {
    Dl_info info{};
    if (addressInLibrary == nullptr || dladdr(addressInLibrary, &info) == 0 || info.dli_fname == nullptr)
        return std::nullopt;
    std::filesystem::path library(info.dli_fname);
    return ReadResourceFile(library.replace_extension(".grc").u8string());
}

std::optional<std::string> ReadDataBytes(const ResourceSet& set, Int32, const std::string& fileName) {
    const std::filesystem::path name = std::filesystem::u8path(fileName);
    // Only a bare file name passes: "a/b.png", "/b.png" and an empty name all give nothing.
    if (name.empty() || name.is_absolute() || name.has_parent_path()) return std::nullopt;
    std::ifstream file(std::filesystem::u8path(set.folder) / name, std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

}  // namespace RS::detail
