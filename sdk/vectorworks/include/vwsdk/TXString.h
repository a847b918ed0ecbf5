#pragma once
// The host's string: UTF-16 inside. Texts cross into it from UTF-8 and back
// through the two conversions below, so a name with non-ASCII letters really
// takes the round trip the host imposes. Every conversion carries its
// length, so a NUL inside a text is kept, never a silent end.

#include <string>
#include <string_view>
#include <utility>

#include "tavro/Utf.h"

class TXString {
public:
    TXString() = default;
    // A literal or constant; ends at its terminating NUL.
    TXString(const char* utf8) : fText(tavro::Utf8ToUtf16(std::string_view(utf8))) {}
    TXString(std::string_view utf8) : fText(tavro::Utf8ToUtf16(utf8)) {}
    explicit TXString(std::u16string utf16) : fText(std::move(utf16)) {}

    std::string GetStdString() const { return tavro::Utf16ToUtf8(fText); }
    const std::u16string& GetUTF16() const { return fText; }
    bool IsEmpty() const { return fText.empty(); }
    size_t GetLength() const { return fText.size(); }

    TXString& operator+=(const TXString& other) {
        fText += other.fText;
        return *this;
    }
    friend TXString operator+(TXString a, const TXString& b) { return a += b; }
    friend bool operator==(const TXString& a, const TXString& b) { return a.fText == b.fText; }
    friend bool operator!=(const TXString& a, const TXString& b) { return !(a == b); }

private:
    std::u16string fText;
};
