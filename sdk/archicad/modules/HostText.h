#pragma once
// UTF-8 <-> host string inside the stand-in modules and the simulated host.
// Lengths are explicit: a U+0000 in a page's or a path's text is a
// character like any other and must not end the text.

#include <string>

#include "GSRoot/UniString.h"

namespace acsdk {

inline std::string Utf8(const GS::UniString& text) {
    const GS::UniString::CStr bytes = text.ToCStr();
    return std::string(bytes.Get(), bytes.GetLength());
}

inline GS::UniString FromUtf8(const std::string& text) {
    return GS::UniString(text.data(), static_cast<USize>(text.size()), CC_Default);
}

}  // namespace acsdk
