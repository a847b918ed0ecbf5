#pragma once
// The host's string: UTF-16 code units on the host's memory manager.

#include <string>
#include <string_view>

#include "Array.hpp"
#include "CH.hpp"
#include "MemoryManager.hpp"
#include "UniCHar.hpp"

namespace acsdk {
struct UniStringAccess;  // stand-in only: the host modules' view of the units (seams/UniStringAccess.hpp)
}

namespace GS {

class GSROOT_DLL_EXPORT UniString {
    friend struct acsdk::UniStringAccess;

private:
    using Units = std::basic_string<char16_t, std::char_traits<char16_t>, Allocator<char16_t>>;
    using Bytes = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

public:
    enum OnConversionError { ReplaceWithFillers, ThrowException };

private:

    // 8-bit text, NUL-terminated, owned by the object.
    class GSROOT_DLL_EXPORT CStr {
    public:
        explicit CStr(Bytes bytes) : bytes_(std::move(bytes)) {}
        CStr(CStr&&) = default;
        CStr(const CStr&) = delete;
        CStr& operator=(const CStr&) = delete;
        operator const char*() const noexcept { return bytes_.c_str(); }
        const char* Get() const noexcept { return bytes_.c_str(); }
        USize GetLength() const noexcept { return static_cast<USize>(bytes_.size()); }

    private:
        Bytes bytes_;
    };

    // UTF-16 text, NUL-terminated: a copy the object owns.
    class GSROOT_DLL_EXPORT UStr {
    public:
        explicit UStr(Units units) : units_(std::move(units)) {}
        UStr(UStr&&) = default;
        UStr(const UStr&) = delete;
        UStr& operator=(const UStr&) = delete;
        operator const UniChar::Layout*() const noexcept { return Get(); }
        const UniChar::Layout* Get() const noexcept { return reinterpret_cast<const UniChar::Layout*>(units_.c_str()); }

    private:
        Units units_;
    };

public:
    UniString() = default;
    UniString(const UniChar::Layout* uStr);
    UniString(const UniChar::Layout* uChars, USize charCount);
    UniString(const char* cStr, GSCharCode charCode = CC_Default);
    UniString(const char* chars, USize charCount, GSCharCode charCode = CC_Default);
    UniString(std::u16string_view str);

    USize GetLength() const noexcept { return static_cast<USize>(units_.size()); }
    bool IsEmpty() const noexcept { return units_.empty(); }
    void SetCapacity(USize newCapacity);

    // The characters [from, from + range) as 8-bit text in the character code;
    // a character the code cannot hold becomes a filler ('?').
    CStr ToCStr(UIndex from = 0, USize range = MaxUSize, GSCharCode charCode = CC_Default,
                OnConversionError onConversionError = ReplaceWithFillers) const;
    UStr ToUStr(UIndex from = 0, USize range = MaxUSize) const;

    void Append(const UniString& str, UIndex strFrom = 0, USize strRange = MaxUSize);
    void Append(const UniChar::Layout* uChars, USize charCount);
    void Append(const char* chars, USize charCount, GSCharCode charCode = CC_Default);
    void Append(std::u16string_view str);
    UniString& operator+=(const UniString& str) {
        Append(str);
        return *this;
    }

    bool operator==(const UniString& other) const noexcept { return units_ == other.units_; }
    bool operator!=(const UniString& other) const noexcept { return units_ != other.units_; }

private:
    Units units_;
};

}  // namespace GS
