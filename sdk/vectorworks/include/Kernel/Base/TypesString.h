#pragma once
// TXString, the host's string: UTF-16 inside. Texts cross into it from UTF-8
// and back, so a name with non-ASCII letters really takes the round trip the
// host imposes. Every conversion carries its length: a NUL inside a text is
// kept, never a silent end.

#include <string>
#include <string_view>
#include <utility>

#include "Kernel/Base/TypesBase.h"
#include "tavro/Utf.h"

// The 8-bit encodings a TXString converts from and to; the stand-in speaks
// UTF-8 only, the one the plug-in uses.
enum class ETXEncoding {
    eUTF8 = 3,
};

// Whether a resource look-up that finds nothing is worth a warning.
enum EEmptyStringResourceHandling {
    eDontWarnAboutEmptyStringResult = 1,
    eWarnAboutEmptyStringResult = 2,
};

enum EEmptyHandling {
    eAllowEmptyResult = eDontWarnAboutEmptyStringResult,
    eDontAllowEmptyResult = eWarnAboutEmptyStringResult,
};

class TXString {
public:
    TXString() = default;
    TXString(const TXString&) = default;
    TXString(TXString&&) = default;
    TXString(const std::string& src, ETXEncoding /*e*/ = ETXEncoding::eUTF8) : fText(tavro::Utf8ToUtf16(src)) {}
    // A literal or constant; ends at its terminating NUL.
    TXString(const char* src, ETXEncoding /*e*/ = ETXEncoding::eUTF8)
        : fText(tavro::Utf8ToUtf16(std::string_view(src))) {}
    TXString(const std::u16string& src) : fText(src) {}
    // Not in the SDK, which copies: a preview's event text of a hundred
    // megabytes is handed over without a second copy here. Every call that
    // picks it compiles against the SDK's const& constructor.
    TXString(std::u16string&& src) : fText(std::move(src)) {}

    TXString& operator=(const TXString&) = default;
    TXString& operator=(TXString&&) = default;

    std::string GetStdString(ETXEncoding /*e*/ = ETXEncoding::eUTF8) const { return tavro::Utf16ToUtf8(fText); }
    // The UTF-16 text itself, without a copy.
    const std::u16string& GetConstU16String() const { return fText; }
    size_t GetLength() const { return fText.size(); }
    bool IsEmpty() const { return fText.empty(); }

    TXString& operator+=(const TXString& src) {
        fText += src.fText;
        return *this;
    }
    TXString& operator+=(const char* src) { return *this += TXString(src); }

    friend TXString operator+(const TXString& lhs, const TXString& rhs) {
        TXString result(lhs);
        return result += rhs;
    }
    friend bool operator==(const TXString& lhs, const TXString& rhs) { return lhs.fText == rhs.fText; }
    friend bool operator!=(const TXString& lhs, const TXString& rhs) { return !(lhs == rhs); }

private:
    std::u16string fText;
};
