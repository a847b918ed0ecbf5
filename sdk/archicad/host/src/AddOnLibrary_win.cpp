/*
 * Loads the add-on through the wide-character Windows calls, so its path need not fit the system
 * code page; the constructor throws on failure, so Symbol always has a module to search.
 */
#include <windows.h>

#include <stdexcept>

#include "acsim/AddOnLibrary.h"

namespace acsim {

AddOnLibrary::AddOnLibrary(const std::filesystem::path& path) {
    handle_ = LoadLibraryW(path.wstring().c_str());
    if (handle_ == nullptr)
        throw std::runtime_error("cannot load add-on " + path.u8string() + ": error " + std::to_string(GetLastError()));
}

AddOnLibrary::~AddOnLibrary() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* AddOnLibrary::Symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace acsim
