/*
 * Keeps text as UTF-16 units and converts it to and from bytes, as UTF-8 or, for any other
 * character code, through the Windows-1252 table. Byte input from the constructors and from Append
 * goes through FromBytes, and ToCStr is the way back. Positions and ranges count UTF-16 units, so
 * a surrogate pair counts as two.
 */
#include "UniString.hpp"

#include <algorithm>
#include <string_view>

#include "tavro/Utf.h"

namespace GS {
namespace {

using Units = std::basic_string<char16_t, std::char_traits<char16_t>, Allocator<char16_t>>;
using Bytes = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

// Code page 1252, which this stand-in plays as the system's (CC_Default):
// bytes 0x80 to 0x9F; the others are Latin-1. The five unassigned ones stand
// for the control characters of the same number, as Windows reads them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t FromCodePage(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

// '?' for a character the code page cannot hold.
char ToCodePage(char16_t unit) {
    // Units below 0x80 and from 0xA0 to 0xFF are their own byte. The rest are looked up: 0x20AC
    // stands at index 0 and gives byte 0x80, while half of a surrogate pair is not found and gives
    // '?'.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == unit) return static_cast<char>(0x80 + i);
    return '?';
}

Units FromBytes(std::string_view bytes, GSCharCode charCode) {
    Units units(bytes.size(), u'\0');
    if (charCode == CC_UTF8) {
        // Well-formed UTF-8 has at least as many bytes as UTF-16 units, so the buffer is large
        // enough; resize then cuts it to the count returned. The three bytes of the euro sign
        // leave one unit.
        units.resize(tavro::Utf8ToUtf16(bytes, units.data()));
    } else {
        std::transform(bytes.begin(), bytes.end(), units.begin(),
                       [](char byte) { return FromCodePage(static_cast<unsigned char>(byte)); });
    }
    return units;
}

}  // namespace

UniString::UniString(const UniChar::Layout* uStr) {
    if (uStr == nullptr) return;
    const auto* units = reinterpret_cast<const char16_t*>(uStr);
    // Without a count the text ends at the first zero unit; the overload with charCount keeps
    // zeros inside the text.
    units_.assign(units);
}
UniString::UniString(const UniChar::Layout* uChars, USize charCount)
    : units_(reinterpret_cast<const char16_t*>(uChars), charCount) {}
UniString::UniString(const char* cStr, GSCharCode charCode) : units_(FromBytes(cStr ? cStr : "", charCode)) {}
UniString::UniString(const char* chars, USize charCount, GSCharCode charCode)
    : units_(FromBytes({chars, charCount}, charCode)) {}
UniString::UniString(std::u16string_view str) : units_(str.data(), str.size()) {}

void UniString::SetCapacity(USize newCapacity) {
    if (newCapacity > units_.size()) units_.reserve(newCapacity);
}

UniString::CStr UniString::ToCStr(UIndex from, USize range, GSCharCode charCode, OnConversionError) const {
    if (from >= units_.size()) return CStr(Bytes());
    // The range is cut to what is left: of 5 units, from 3 with range 10 gives 2. The check above
    // keeps the subtraction from wrapping.
    const std::u16string_view part(units_.data() + from, std::min<std::size_t>(range, units_.size() - from));
    if (charCode == CC_UTF8) {
        const std::string utf8 = tavro::Utf16ToUtf8(part);
        return CStr(Bytes(utf8.begin(), utf8.end()));
    }
    Bytes bytes(part.size(), '\0');
    std::transform(part.begin(), part.end(), bytes.begin(), ToCodePage);
    return CStr(std::move(bytes));
}

UniString::UStr UniString::ToUStr(UIndex from, USize range) const {
    if (from >= units_.size()) return UStr(Units());
    return UStr(units_.substr(from, range));
}

void UniString::Append(const UniString& str, UIndex strFrom, USize strRange) {
    // The string's append throws std::out_of_range for a start beyond the end, so such a start
    // adds nothing instead.
    if (strFrom < str.units_.size()) units_.append(str.units_, strFrom, strRange);
}
void UniString::Append(const UniChar::Layout* uChars, USize charCount) {
    units_.append(reinterpret_cast<const char16_t*>(uChars), charCount);
}
void UniString::Append(const char* chars, USize charCount, GSCharCode charCode) {
    units_ += FromBytes({chars, charCount}, charCode);
}
void UniString::Append(std::u16string_view str) { units_.append(str.data(), str.size()); }

}  // namespace GS
