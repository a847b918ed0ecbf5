#pragma once
// A plug-in library loaded by path, as a host loads it, and the lookup of its
// exports (dlopen or LoadLibraryW, one file per platform). The library is
// unloaded with the object, so its module-wide objects go with it.

#include <filesystem>

namespace simhost {

class LoadedLibrary {
public:
    // Throws std::runtime_error with the system's reason when it does not load.
    explicit LoadedLibrary(const std::filesystem::path& path);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // Null when the library exports no such name.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace simhost
