#include <windows.h>

#include <filesystem>

#include "ResourceFile.h"

namespace RS::detail {

std::optional<ResourceSet> ReadModuleResources(const void* moduleInstance) {
    HMODULE module = nullptr;
    if (moduleInstance == nullptr ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(moduleInstance), &module))
        return std::nullopt;
    wchar_t name[32768];
    const DWORD length = GetModuleFileNameW(module, name, static_cast<DWORD>(std::size(name)));
    if (length == 0 || length >= std::size(name)) return std::nullopt;
    const std::string libraryPath = std::filesystem::path(std::wstring(name, length)).u8string();

    // The build compiles the resource text into the library.
    if (HRSRC found = FindResourceW(module, L"TAVRO_GRC", MAKEINTRESOURCEW(10) /* RT_RCDATA */)) {
        HGLOBAL loaded = LoadResource(module, found);
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (bytes != nullptr)
            return ParseResources(std::string(static_cast<const char*>(bytes), SizeofResource(module, found)),
                                  libraryPath);
    }
    return ReadResourceFile(std::filesystem::u8path(libraryPath).replace_extension(".grc").u8string());
}

}  // namespace RS::detail
