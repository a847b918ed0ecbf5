/*
 * Parses GUID text into its fields and compares GUIDs field by field, with all zeros as the null
 * value.
 */
#include "GSGuid.hpp"

#include <cstdio>
#include <cstring>

namespace GS {

Guid::Guid() : time_low(0), time_mid(0), time_hi_and_version(0), clock_seq_hi_and_reserved(0), clock_seq_low(0), node{} {}

// Delegating first zeroes the fields, so null or malformed text yields the null GUID. The opening
// brace is optional.
Guid::Guid(const char* text) : Guid() {
    if (text == nullptr) return;
    if (*text == '{') ++text;
    unsigned int d1 = 0, d2 = 0, d3 = 0, d4[8] = {};
    const int read = std::sscanf(text, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &d4[0], &d4[1],
                                 &d4[2], &d4[3], &d4[4], &d4[5], &d4[6], &d4[7]);
    // All 11 numbers must be read before any field is set. From
    // 00000001-0002-0003-0405-060708090A0B, d4 gets 4 to 11: the first two fill the clock fields,
    // the other six node.
    if (read != 11) return;
    time_low = d1;
    time_mid = static_cast<UInt16>(d2);
    time_hi_and_version = static_cast<UInt16>(d3);
    clock_seq_hi_and_reserved = static_cast<UInt8>(d4[0]);
    clock_seq_low = static_cast<UInt8>(d4[1]);
    for (int i = 0; i < 6; ++i) node[i] = static_cast<UInt8>(d4[2 + i]);
}

bool Guid::IsNull() const { return *this == Guid(); }

bool Guid::operator==(const Guid& other) const {
    return time_low == other.time_low && time_mid == other.time_mid &&
           time_hi_and_version == other.time_hi_and_version &&
           clock_seq_hi_and_reserved == other.clock_seq_hi_and_reserved && clock_seq_low == other.clock_seq_low &&
           std::memcmp(node, other.node, sizeof node) == 0;
}

}  // namespace GS
