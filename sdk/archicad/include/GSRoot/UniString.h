#pragma once
// The host's string: UTF-16 code units on the host's memory manager.
// Character code 0 (CC_Default) stands for UTF-8 in this stand-in.

#include <string>

#include "GSRoot/Array.h"
#include "GSRoot/MemoryManager.h"

namespace GS {

using UniChar = char16_t;

class GSROOT_DLL UniString {
public:
    using Units = std::basic_string<UniChar, std::char_traits<UniChar>, Allocator<UniChar>>;
    using Bytes = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

    // 8-bit text held by ToCStr's result for as long as it lives.
    class GSROOT_DLL CStr {
    public:
        explicit CStr(Bytes bytes) : bytes_(std::move(bytes)) {}
        const char* Get() const noexcept { return bytes_.c_str(); }
        USize GetLength() const noexcept { return static_cast<USize>(bytes_.size()); }
    private:
        Bytes bytes_;
    };

    UniString() = default;
    UniString(const char* text, GSCharCode charCode = CC_Default);
    UniString(const char* bytes, USize byteCount, GSCharCode charCode);
    UniString(const UniChar* units);
    UniString(const UniChar* units, USize unitCount);

    USize GetLength() const noexcept { return static_cast<USize>(units_.size()); }
    bool IsEmpty() const noexcept { return units_.empty(); }

    // 8-bit text of the units [from, from + length) in the given character code.
    CStr ToCStr(UIndex from = 0, USize length = MaxUSize, GSCharCode charCode = CC_Default) const;
    // NUL-terminated UTF-16; valid while the string is unchanged.
    const UniChar* ToUStr() const noexcept { return units_.c_str(); }

    UniString& Append(const UniString& other);
    UniString& Append(const char* bytes, USize byteCount, GSCharCode charCode = CC_Default);
    UniString& Append(const UniChar* units, USize unitCount);
    // Room for that many units in all, so that a long text appended piece by
    // piece is not moved on the way.
    void SetCapacity(USize unitCount);
    UniString& operator+=(const UniString& other) { return Append(other); }

    // Pieces between separators, empty pieces dropped; answers their count.
    USize Split(const UniString& separator, Array<UniString>* parts) const;

    bool operator==(const UniString& other) const noexcept { return units_ == other.units_; }
    bool operator!=(const UniString& other) const noexcept { return units_ != other.units_; }

private:
    Units units_;
};

}  // namespace GS
