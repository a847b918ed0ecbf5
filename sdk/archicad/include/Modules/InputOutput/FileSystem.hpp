#pragma once
// The file system object of the host's file layer.

#include "IOBase.hpp"
#include "Location.hpp"

namespace IO {

class IO_DLL_EXPORT FileSystem {
public:
    // Whether any entry (file or folder) exists at the location.
    GSErrCode Contains(const Location& loc, bool* result) const;
    // Creates one folder; its parent must exist.
    GSErrCode CreateFolder(const Location& loc, AccessDeniedTreatment adTreatment = AccessDeniedIsErrorInPrivateLocations);
};

IO_DLL_EXPORT extern FileSystem& fileSystem;

}  // namespace IO
