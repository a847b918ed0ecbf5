/*
 * Finds the library that holds an address and parses the resource text compiled into it, or else
 * reads the .grc file beside it. The module handle left in the set decides where data bytes are
 * later looked up.
 */
#include <windows.h>

#include <filesystem>
#include <string>

#include "ResourceFile.h"

namespace RS::detail {
namespace {

std::optional<std::string> RcData(HMODULE module, const std::wstring& name) {
    HRSRC found = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return std::nullopt;
    // The explicit size keeps zero bytes inside the data, which a terminated string would cut off.
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

}  // namespace

std::optional<ResourceSet> ReadModuleResources(const void* addressInLibrary) {
    HMODULE module = nullptr;
    // The flags look the module up by address and take no reference, so nothing has to be freed.
    if (addressInLibrary == nullptr ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(addressInLibrary), &module))
        return std::nullopt;
    wchar_t name[32768];
    const DWORD length = GetModuleFileNameW(module, name, static_cast<DWORD>(std::size(name)));
    // A path that does not fit is cut and returns the full buffer size, so 32768 counts as
    // failure.
    if (length == 0 || length >= std::size(name)) return std::nullopt;
    const std::string libraryPath = std::filesystem::path(std::wstring(name, length)).u8string();

    // The build compiles the resource texts into the library.
    if (const auto text = RcData(module, L"TAVRO_GRC")) {
        auto set = ParseResources(*text, libraryPath);
        // Without the handle, ReadDataBytes would search the folder instead of the library.
        if (set) set->module = module;
        return set;
    }
    return ReadResourceFile(std::filesystem::u8path(libraryPath).replace_extension(".grc").u8string());
}

std::optional<std::string> ReadDataBytes(const ResourceSet& set, Int32 id, const std::string& fileName) {
    if (set.module != nullptr)
        return RcData(static_cast<HMODULE>(const_cast<void*>(set.module)), L"TAVRO_DATA_" + std::to_wstring(id));
    const std::filesystem::path name = std::filesystem::u8path(fileName);
    if (name.empty() || name.is_absolute() || name.has_parent_path()) return std::nullopt;
    std::FILE* file = _wfopen((std::filesystem::u8path(set.folder) / name).wstring().c_str(), L"rb");
    if (file == nullptr) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    // A 5000-byte file arrives as 4096 and then 904 bytes; the next read gives 0 and ends the
    // loop.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

}  // namespace RS::detail
