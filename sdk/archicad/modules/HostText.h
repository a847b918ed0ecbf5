#pragma once
// UTF-8 <-> host string inside the stand-in modules and the simulated host.
// Lengths are explicit: a U+0000 in a page's or a path's text is a
// character like any other and must not end the text.

#include <string>

#include "UniString.hpp"

namespace acsdk {

inline std::string Utf8(const GS::UniString& text) {
    const auto bytes = text.ToCStr(0, MaxUSize, CC_UTF8);
    return std::string(bytes.Get(), bytes.GetLength());
}

inline GS::UniString FromUtf8(const std::string& text) {
    return GS::UniString(text.data(), static_cast<USize>(text.size()), CC_UTF8);
}

inline std::u16string Units(const GS::UniString& text) {
    const auto units = text.ToUStr();
    return std::u16string(reinterpret_cast<const char16_t*>(units.Get()), text.GetLength());
}

}  // namespace acsdk
