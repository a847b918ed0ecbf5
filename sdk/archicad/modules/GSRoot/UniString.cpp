#include "GSRoot/UniString.h"

#include <algorithm>
#include <string_view>

#include "tavro/Utf.h"

namespace GS {
namespace {

// Character code 0 is UTF-8 here; other codes are read the same way, as the
// add-on only ever uses the default.
UniString::Units FromBytes(std::string_view bytes) {
    UniString::Units units(bytes.size(), u'\0');
    units.resize(tavro::Utf8ToUtf16(bytes, units.data()));
    return units;
}

}  // namespace

UniString::UniString(const char* text, GSCharCode) : units_(FromBytes(text ? text : "")) {}
UniString::UniString(const char* bytes, USize byteCount, GSCharCode) : units_(FromBytes({bytes, byteCount})) {}
UniString::UniString(const UniChar* units) : units_(units ? units : u"") {}
UniString::UniString(const UniChar* units, USize unitCount) : units_(units, unitCount) {}

UniString::CStr UniString::ToCStr(UIndex from, USize length, GSCharCode) const {
    if (from >= units_.size()) return CStr(Bytes());
    const std::size_t count = std::min<std::size_t>(length, units_.size() - from);
    const std::string utf8 = tavro::Utf16ToUtf8(std::u16string_view(units_.data() + from, count));
    return CStr(Bytes(utf8.begin(), utf8.end()));
}

UniString& UniString::Append(const UniString& other) {
    units_ += other.units_;
    return *this;
}

UniString& UniString::Append(const UniChar* units, USize unitCount) {
    units_.append(units, unitCount);
    return *this;
}

void UniString::SetCapacity(USize unitCount) {
    if (unitCount > units_.size()) units_.reserve(unitCount);
}

UniString& UniString::Append(const char* bytes, USize byteCount, GSCharCode) {
    units_ += FromBytes({bytes, byteCount});
    return *this;
}

USize UniString::Split(const UniString& separator, Array<UniString>* parts) const {
    USize count = 0;
    std::size_t start = 0;
    while (start <= units_.size()) {
        std::size_t end = separator.IsEmpty() ? Units::npos : units_.find(separator.units_, start);
        if (end == Units::npos) end = units_.size();
        if (end > start) {
            if (parts) parts->Push(UniString(units_.data() + start, static_cast<USize>(end - start)));
            ++count;
        }
        start = end + (separator.IsEmpty() ? 1 : separator.units_.size());
    }
    return count;
}

}  // namespace GS
