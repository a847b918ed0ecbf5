#pragma once
// A path below some location: one or more components joined by "/".

#include "IOBase.hpp"

namespace IO {

class IO_DLL_EXPORT RelativeLocation {
public:
    RelativeLocation() = default;
    explicit RelativeLocation(const GS::UniString& targetPath) : path_(targetPath) {}
    const GS::UniString& GetPathText() const noexcept { return path_; }

private:
    GS::UniString path_;
};

}  // namespace IO
