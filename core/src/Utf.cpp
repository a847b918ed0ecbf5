#include "tavro/Utf.h"

#include <cstdint>
#include <cstring>

namespace tavro {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at bytes[i], advancing i; ill-formed input yields
// U+FFFD and consumes one byte, so decoding always makes progress.
char32_t DecodeUtf8(std::string_view bytes, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + length > bytes.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return value;
}

// Writes the character's UTF-8 at `out`; the number of bytes written.
std::size_t AppendUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

// Host strings carry scripts of a hundred megabytes (a preview's event), all
// ASCII: eight bytes (four units) at a time are checked and copied as they
// are, into room made once; only what is not ASCII is decoded.

constexpr std::uint64_t kHighBits8 = 0x8080808080808080ull;    // of eight bytes
constexpr std::uint64_t kNonAscii16 = 0xFF80FF80FF80FF80ull;   // of four units

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out(utf8.size(), u'\0');  // never more units than bytes
    out.resize(Utf8ToUtf16(utf8, out.data()));
    return out;
}

std::size_t Utf8ToUtf16(std::string_view utf8, char16_t* const out) {
    char16_t* at = out;
    const char* bytes = utf8.data();
    const std::size_t size = utf8.size();
    for (std::size_t i = 0; i < size;) {
        std::uint64_t block;
        while (i + 8 <= size && (std::memcpy(&block, bytes + i, 8), (block & kHighBits8) == 0)) {
            for (int k = 0; k < 8; ++k) at[k] = static_cast<unsigned char>(bytes[i + k]);
            at += 8;
            i += 8;
        }
        while (i < size && static_cast<unsigned char>(bytes[i]) < 0x80) *at++ = static_cast<unsigned char>(bytes[i++]);
        if (i == size) break;
        const char32_t c = DecodeUtf8(utf8, i);
        if (c < 0x10000) {
            *at++ = static_cast<char16_t>(c);
        } else {
            *at++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *at++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return static_cast<std::size_t>(at - out);
}

namespace {

// Eight ASCII units as their eight bytes, or false when one of them is not
// ASCII: two 64-bit loads, the units' low bytes packed with shifts.
inline bool NarrowEightAscii(const char16_t* units, char* out) {
    std::uint64_t low, high;
    std::memcpy(&low, units, 8);
    std::memcpy(&high, units + 4, 8);
    if (((low | high) & kNonAscii16) != 0) return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const auto pack = [](std::uint64_t x) {
        x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
        return (x | (x >> 16)) & 0x00000000FFFFFFFFull;
    };
    const std::uint64_t bytes = pack(low) | (pack(high) << 32);
    std::memcpy(out, &bytes, 8);
#else
    for (int k = 0; k < 8; ++k) out[k] = static_cast<char>(units[k]);
#endif
    return true;
}

// The character at units[i] (a pair counts as one, i moves past it); a lone
// surrogate is U+FFFD.
inline char32_t DecodeUtf16(std::u16string_view units, std::size_t& i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = kReplacement;
    }
    ++i;
    return c;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view utf16) {
    const std::size_t size = utf16.size();
    // Room for all of it as ASCII; more is made when a character needs it.
    std::string out(size, '\0');
    std::size_t at = 0;
    for (std::size_t i = 0; i < size;) {
        char* o = out.data();
        while (i + 8 <= size && NarrowEightAscii(utf16.data() + i, o + at)) {
            at += 8;
            i += 8;
        }
        while (i < size && utf16[i] < 0x80) o[at++] = static_cast<char>(utf16[i++]);
        if (i == size) break;
        const std::size_t start = i;
        const char32_t c = DecodeUtf16(utf16, i);
        // At most four bytes for this one and at least one for each unit
        // after it; growing by an eighth keeps the copies few.
        const std::size_t needed = at + 4 + (size - start - 1);
        if (needed > out.size()) out.resize(needed + needed / 8 + 64);
        at += AppendUtf8(&out[at], c);
    }
    out.resize(at);
    return out;
}

std::optional<Utf8Char> DecodeUtf8At(std::string_view bytes, std::size_t offset) {
    if (offset >= bytes.size()) return std::nullopt;
    std::size_t end = offset;
    const char32_t value = DecodeUtf8(bytes, end);
    // A genuine U+FFFD is three bytes; a replacement consumed one.
    if (value == kReplacement && end - offset != 3) return std::nullopt;
    return Utf8Char{value, end - offset};
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t start = i;
        if (DecodeUtf8(bytes, i) == kReplacement) {
            // A genuine U+FFFD is three bytes; a replacement consumed one.
            if (i - start != 3) return false;
        }
    }
    return true;
}

std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8.size();
    // Only a well-formed character that straddles the cut is dropped whole; a
    // character is at most four bytes, so stray continuation bytes before the
    // cut are never backed over.
    for (std::size_t back = 1; back <= 3 && back <= maxBytes; ++back) {
        const std::size_t start = maxBytes - back;
        if ((static_cast<unsigned char>(utf8[start]) & 0xC0) == 0x80) continue;
        const std::optional<Utf8Char> character = DecodeUtf8At(utf8, start);
        return character && start + character->length > maxBytes ? start : maxBytes;
    }
    return maxBytes;
}

std::size_t Utf8PrefixLengthInUtf16Units(std::string_view utf8, std::size_t maxUnits) {
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::optional<Utf8Char> character = DecodeUtf8At(utf8, at);
        const std::size_t needs = character && character->value > 0xFFFF ? 2 : 1;
        if (units + needs > maxUnits) break;
        units += needs;
        at += character ? character->length : 1;
    }
    return at;
}

}  // namespace tavro
