#pragma once
// What the fuzz targets share: a check that stops the run (so libFuzzer keeps
// the input) and a reference UTF-8 reader written from the table of
// well-formed byte sequences, independent of the core's own decoder.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::fuzz::Fail(#condition, __FILE__, __LINE__))

namespace fuzz {

// One row of the well-formed sequences: lead bytes, the range of the second
// byte, and how many bytes the sequence has (all later bytes are 80..BF).
struct Utf8Row {
    unsigned char leadFirst, leadLast, secondFirst, secondLast;
    std::size_t length;
};
inline constexpr Utf8Row kUtf8Rows[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

inline unsigned char ByteAt(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

// How many bytes from i fit the start of one well-formed sequence (complete
// or not), and the length that sequence needs. ASCII: {1, 1}; a byte that
// starts nothing: {0, 0}.
struct Utf8Prefix {
    std::size_t matched, needed;
};
inline Utf8Prefix MatchUtf8(std::string_view text, std::size_t i) {
    const unsigned char lead = ByteAt(text, i);
    if (lead < 0x80) return {1, 1};
    for (const Utf8Row& row : kUtf8Rows) {
        if (lead < row.leadFirst || lead > row.leadLast) continue;
        std::size_t matched = 1;
        while (matched < row.length && i + matched < text.size()) {
            const unsigned char next = ByteAt(text, i + matched);
            const bool fits = matched == 1 ? next >= row.secondFirst && next <= row.secondLast
                                           : next >= 0x80 && next <= 0xBF;
            if (!fits) break;
            ++matched;
        }
        return {matched, row.length};
    }
    return {0, 0};
}

// Length of the well-formed sequence at i, or 0 when none starts there.
inline std::size_t WellFormedLength(std::string_view text, std::size_t i) {
    const Utf8Prefix prefix = MatchUtf8(text, i);
    return prefix.matched != 0 && prefix.matched == prefix.needed ? prefix.needed : 0;
}

inline bool IsWellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = WellFormedLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// The code point of the well-formed sequence of `length` bytes at i.
inline char32_t CodePointAt(std::string_view text, std::size_t i, std::size_t length) {
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = ByteAt(text, i) & kLeadMask[length];
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (ByteAt(text, i + k) & 0x3F);
    return value;
}

// Code points of well-formed UTF-8.
inline std::u32string CodePoints(std::string_view text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = WellFormedLength(text, i);
        if (length == 0) Fail("CodePoints of ill-formed text", __FILE__, __LINE__);
        points += CodePointAt(text, i, length);
        i += length;
    }
    return points;
}

inline std::string EncodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

inline std::u16string EncodeUtf16(char32_t c) {
    if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
    return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

inline bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Every surrogate that is not half of a pair replaced by U+FFFD.
inline std::u16string WithLoneSurrogatesReplaced(std::u16string_view units) {
    std::u16string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            out += units[i];
            out += units[++i];
        } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
            out += u'\uFFFD';
        } else {
            out += units[i];
        }
    }
    return out;
}

// UTF-16 units from pairs of input bytes (little-endian; an odd last byte is dropped).
inline std::u16string UnitsFromBytes(std::string_view bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(ByteAt(bytes, i) | (ByteAt(bytes, i + 1) << 8));
    return units;
}

}  // namespace fuzz
