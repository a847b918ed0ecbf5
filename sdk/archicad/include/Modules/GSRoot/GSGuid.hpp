#pragma once
// 128-bit identifiers: the 16 bytes of the Windows GUID layout (a 32-bit and
// two 16-bit fields in the machine's byte order, then 8 bytes), nothing else.

#include "Definitions.hpp"

namespace GS {

class GSROOT_DLL_EXPORT Guid {
public:
    Guid();
    // The standard text form, with or without braces; an unreadable text
    // gives the null GUID.
    explicit Guid(const char* string);

    bool IsNull() const;
    bool operator==(const Guid& other) const;
    bool operator!=(const Guid& other) const { return !(*this == other); }

private:
    UInt32 time_low;
    UInt16 time_mid;
    UInt16 time_hi_and_version;
    UInt8 clock_seq_hi_and_reserved;
    UInt8 clock_seq_low;
    UInt8 node[6];
};

}  // namespace GS
