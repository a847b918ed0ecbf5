/*
 * Turns the text form of a GUID, with or without an opening brace, into sixteen bytes, and
 * compares such values byte by byte.
 */
#include "GSRoot/Guid.h"

#include <cstdio>
#include <cstring>

namespace GS {

Guid::Guid(const char* text) {
    if (text == nullptr) return;
    if (*text == '{') ++text;
    unsigned int d1 = 0, d2 = 0, d3 = 0, d4[8] = {};
    const int read = std::sscanf(text, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &d4[0], &d4[1],
                                 &d4[2], &d4[3], &d4[4], &d4[5], &d4[6], &d4[7]);
    if (read != 11) return;
    const UInt32 data1 = d1;
    const UInt16 data2 = static_cast<UInt16>(d2), data3 = static_cast<UInt16>(d3);
    // The first three fields are stored in the machine's own byte order, the last eight bytes in
    // text order: on a little-endian machine 00112233 becomes 33 22 11 00.
    std::memcpy(bytes_, &data1, 4);
    std::memcpy(bytes_ + 4, &data2, 2);
    std::memcpy(bytes_ + 6, &data3, 2);
    for (int i = 0; i < 8; ++i) bytes_[8 + i] = static_cast<UInt8>(d4[i]);
}

bool Guid::IsNull() const noexcept {
    for (UInt8 b : bytes_)
        if (b != 0) return false;
    return true;
}

bool Guid::operator==(const Guid& other) const noexcept { return std::memcmp(bytes_, other.bytes_, 16) == 0; }

}  // namespace GS
