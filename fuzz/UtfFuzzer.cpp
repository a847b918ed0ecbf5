// The UTF-8/UTF-16 helpers of the core, which every host string conversion
// goes through: the validator and both conversions against the reference
// reader, round trips, and the whole-character prefix.
//
// Input: one byte, the byte limit of the prefix; then the text, read both
// as UTF-8 and as UTF-16 units (byte pairs).

#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "tavro/Utf.h"

namespace {

// Each well-formed sequence becomes its code point; each other byte U+FFFD.
std::u16string ReferenceUtf16(std::string_view text) {
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = fuzz::WellFormedLength(text, i)) {
            units += fuzz::EncodeUtf16(fuzz::CodePointAt(text, i, length));
            i += length;
        } else {
            units += u'\uFFFD';
            ++i;
        }
    }
    return units;
}

// The longest prefix of at most maxBytes that does not end inside a
// well-formed multi-byte sequence.
std::size_t ReferencePrefixLength(std::string_view text, std::size_t maxBytes) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size() && i <= maxBytes;) {
        end = i;
        const std::size_t length = fuzz::WellFormedLength(text, i);
        i += length == 0 ? 1 : length;
        if (i <= maxBytes) end = i;
    }
    return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t maxBytes = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool wellFormed = fuzz::IsWellFormedUtf8(text);

    FUZZ_CHECK(tavro::IsValidUtf8(text) == wellFormed);

    const std::u16string units = tavro::Utf8ToUtf16(text);
    FUZZ_CHECK(units == ReferenceUtf16(text));
    if (wellFormed) FUZZ_CHECK(tavro::Utf16ToUtf8(units) == text);

    // Any units, lone surrogates too, give well-formed UTF-8 that reads back
    // as the units with each lone surrogate as U+FFFD.
    const std::u16string anyUnits = fuzz::UnitsFromBytes(text);
    const std::string utf8 = tavro::Utf16ToUtf8(anyUnits);
    FUZZ_CHECK(fuzz::IsWellFormedUtf8(utf8));
    FUZZ_CHECK(tavro::Utf8ToUtf16(utf8) == fuzz::WithLoneSurrogatesReplaced(anyUnits));

    const std::size_t prefix = tavro::Utf8PrefixLength(text, maxBytes);
    const std::size_t expected = ReferencePrefixLength(text, maxBytes);
    if (wellFormed) {
        FUZZ_CHECK(prefix == expected);
    } else {
        // Where a cut between stray bytes goes is open; it never splits a
        // well-formed character and never drops more than a character's worth.
        FUZZ_CHECK(prefix <= maxBytes && prefix <= text.size());
        FUZZ_CHECK(prefix + 3 >= expected);
        for (std::size_t i = 0; i < prefix;) {
            const std::size_t length = fuzz::WellFormedLength(text, i);
            FUZZ_CHECK(i + length <= prefix || length == 0);
            i += length == 0 ? 1 : length;
        }
    }
    return 0;
}
