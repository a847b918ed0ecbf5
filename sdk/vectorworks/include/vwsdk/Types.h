#pragma once
// Fixed-width integer names and the 128-bit interface identifier the host and
// its plug-ins agree on.

#include <cstdint>
#include <cstring>

using Sint32 = std::int32_t;
using Uint32 = std::uint32_t;
using Sint16 = std::int16_t;
using Uint16 = std::uint16_t;
using Uint8 = std::uint8_t;

// {data1-data2-data3-data4[0..1]-data4[2..7]}
struct VWIID {
    Uint32 data1;
    Uint16 data2;
    Uint16 data3;
    Uint8 data4[8];
};

inline bool operator==(const VWIID& a, const VWIID& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}
inline bool operator!=(const VWIID& a, const VWIID& b) { return !(a == b); }

using TSinkIID = VWIID;
