/*
 * Converts texts between UTF-8 and the host's strings, passing lengths instead of relying on
 * terminators.
 */
#include "HostText.h"

std::string ToUtf8(const GS::UniString& text) {
    const auto bytes = text.ToCStr(0, MaxUSize, CC_UTF8);
    return std::string(bytes.Get(), bytes.GetLength());
}

GS::UniString FromUtf8(const std::string& text) {
    return GS::UniString(text.data(), static_cast<USize>(text.size()), CC_UTF8);
}
