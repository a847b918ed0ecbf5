// MakeRenderingFileName (and the MakeTimestamp in front of it): the page's
// name becomes one file-name component of the chosen folder, whatever bytes
// it holds.
//
// Input: 4 bytes of seconds since 1970 (little-endian), 1 byte whose lowest
// bit is the cut flag of a direct save and whose next bit counts the save-as
// limit in UTF-16 units (the Windows build's count) instead of bytes, then
// the name.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "tavro/RenderingStore.h"

namespace {

constexpr std::size_t kDirectSaveNameBytes = 100;
constexpr std::size_t kComponentLimit = 255;  // bytes on POSIX, UTF-16 units on Windows
constexpr std::string_view kSeparator = " - ";
constexpr std::string_view kExtension = ".jpeg";

// "%Y-%m-%d %H-%M-%S" of a UTC time, from days since 1970 to the civil date
// (H. Hinnant's algorithm), without the C library.
std::string UtcTimestamp(std::uint32_t seconds) {
    const std::int64_t days = seconds / 86400;
    const std::int64_t secondOfDay = seconds % 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return text;
}

// Separators, what Windows refuses in names, and every character that
// controls or disguises how a name is shown (C0, DEL, C1, the bidirectional
// embeddings, overrides and isolates). The plain marks U+200E, U+200F and
// U+061C are ordinary text.
bool IsReplaced(char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return true;
    if (c < 0x80 && std::string_view("/\\<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos) return true;
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A name's length as the limit counts it; each replaced ill-formed byte is
// one "_".
std::size_t Units(char32_t c, bool utf16) {
    return utf16 ? fuzz::EncodeUtf16(c).size() : fuzz::EncodeUtf8(c).size();
}
std::size_t Length(std::string_view component, bool utf16) {
    std::size_t length = 0;
    for (const char32_t c : fuzz::CodePoints(component)) length += Units(c, utf16);
    return length;
}

void CheckNoReplacedCharacterLeft(std::string_view component) {
    for (const unsigned char c : component) FUZZ_CHECK(!(c < 0x80 && IsReplaced(c)));
    // Whatever surrounds them, these byte sequences show as the characters.
    static const std::vector<std::string> encodings = [] {
        std::vector<std::string> list;
        for (char32_t c = 0x80; c <= 0x2069; ++c)
            if (IsReplaced(c)) list.push_back(fuzz::EncodeUtf8(c));
        return list;
    }();
    for (const std::string& encoding : encodings) FUZZ_CHECK(component.find(encoding) == std::string_view::npos);
}

// A well-formed name: the component is a whole-character prefix of the name
// with every replaced character as "_", and no shorter than the longest such
// prefix of the name's own text that fits the limit in its units.
void CheckWellFormedName(const std::string& name, std::string_view component, std::size_t limit, bool utf16) {
    FUZZ_CHECK(fuzz::IsWellFormedUtf8(component));
    const std::u32string original = fuzz::CodePoints(name);
    const std::u32string kept = fuzz::CodePoints(component);
    FUZZ_CHECK(kept.size() <= original.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        FUZZ_CHECK(kept[i] == (IsReplaced(original[i]) ? U'_' : original[i]));
    if (kept.size() < original.size()) {
        std::size_t units = 0;
        for (std::size_t i = 0; i <= kept.size(); ++i) units += Units(original[i], utf16);
        FUZZ_CHECK(units > limit);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC0", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint32_t seconds = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    const bool cut = (data[4] & 1) != 0;
    const bool utf16 = (data[4] & 2) != 0;
    const std::string name(reinterpret_cast<const char*>(data) + 5, size - 5);

    const std::string timestamp = tavro::MakeTimestamp(std::chrono::system_clock::from_time_t(seconds));
    FUZZ_CHECK(timestamp == UtcTimestamp(seconds));

    const std::string fileName =
        tavro::MakeRenderingFileName(timestamp, name, cut ? tavro::NameCut::kDirectSave : tavro::NameCut::kSaveAsDefault,
                                     utf16 ? tavro::NameUnits::kUtf16Units : tavro::NameUnits::kUtf8Bytes);
    const std::string head = timestamp + std::string(kSeparator);
    FUZZ_CHECK(fileName.size() >= head.size() + kExtension.size());
    FUZZ_CHECK(fileName.compare(0, head.size(), head) == 0);
    FUZZ_CHECK(fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) == 0);
    const std::string_view component =
        std::string_view(fileName).substr(head.size(), fileName.size() - head.size() - kExtension.size());

    CheckNoReplacedCharacterLeft(component);
    // A direct save keeps at most 100 bytes of the name in either count; the
    // save-as default is cut so that the whole file name fits one component
    // in the file system's units (the fixed parts are ASCII, one unit a byte).
    const bool inUnits = utf16 && !cut;
    const std::size_t limit = cut ? kDirectSaveNameBytes : kComponentLimit - head.size() - kExtension.size();
    FUZZ_CHECK(fuzz::IsWellFormedUtf8(component));  // never a lone surrogate or a split character
    FUZZ_CHECK(Length(component, inUnits) <= limit);
    if (fuzz::IsWellFormedUtf8(name)) CheckWellFormedName(name, component, limit, inUnits);
    return 0;
}
