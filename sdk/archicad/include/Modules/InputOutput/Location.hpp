#pragma once
// A place in the file system, kept as the full path the host names it by.

#include "IOBase.hpp"
#include "RelativeLocation.hpp"

namespace IO {

class IO_DLL_EXPORT Location {
public:
    Location() = default;
    // From a full path text, kept in the form the host names it (Windows
    // form on the simulated machine, see IOSeam.hpp).
    explicit Location(const GS::UniString& targetPath);

    bool IsEmpty() const;
    GSErrCode AppendToLocal(const RelativeLocation& relLoc);
    // The full path as the host names it (C:\Users\...).
    GSErrCode ToPath(GS::UniString* result) const;

    bool operator==(const Location& other) const { return path_ == other.path_; }

private:
    GS::UniString path_;  // as the host names it
};

}  // namespace IO
