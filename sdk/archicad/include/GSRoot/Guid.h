#pragma once
// 128-bit identifiers, stored as their 16 bytes in Windows GUID layout
// (one 32-bit, two 16-bit fields in the machine's byte order, 8 bytes).

#include "GSRoot/Definitions.h"

namespace GS {

class GSROOT_DLL Guid {
public:
    Guid() = default;
    // The standard text form, with or without braces; an unreadable text
    // gives the null GUID.
    explicit Guid(const char* text);

    const UInt8* GetData() const noexcept { return bytes_; }
    bool IsNull() const noexcept;
    bool operator==(const Guid& other) const noexcept;
    bool operator!=(const Guid& other) const noexcept { return !(*this == other); }

private:
    UInt8 bytes_[16] = {};
};

}  // namespace GS
