#pragma once
// Loads an add-on library and finds its exports (one file per platform).

#include <filesystem>
#include <string>

namespace acsim {

class AddOnLibrary {
public:
    // Throws std::runtime_error when the library does not load.
    explicit AddOnLibrary(const std::filesystem::path& path);
    ~AddOnLibrary();
    AddOnLibrary(const AddOnLibrary&) = delete;
    AddOnLibrary& operator=(const AddOnLibrary&) = delete;

    // Null when the library has no such export.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace acsim
