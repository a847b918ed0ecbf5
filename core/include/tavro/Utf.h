#pragma once
// UTF-8 <-> UTF-16 conversion shared by the host string types of both stand-in
// SDKs and by the file layer. Ill-formed input never throws: each bad unit
// becomes U+FFFD, so a broken byte from the page cannot take a host down.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavro {

std::u16string Utf8ToUtf16(std::string_view utf8);
// The same into room the caller made for utf8.size() units (never more are
// needed), for strings of other allocators; answers the units written.
std::size_t Utf8ToUtf16(std::string_view utf8, char16_t* out);
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// The code point of the well-formed UTF-8 sequence that starts at
// bytes[offset], with its length in bytes; nothing when the bytes there are
// ill-formed (a stray continuation, an overlong, a surrogate, a cut sequence).
struct Utf8Char {
    char32_t value = 0;
    std::size_t length = 0;
};
std::optional<Utf8Char> DecodeUtf8At(std::string_view bytes, std::size_t offset);

// Length of the longest prefix of at most maxBytes bytes that does not end
// inside a multi-byte UTF-8 sequence.
std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t maxBytes);

// Length in bytes of the longest prefix that takes at most maxUnits UTF-16
// units and ends between whole characters: a character beyond U+FFFF takes
// two units and is never split between them; each ill-formed byte counts as
// the one unit that replaces it.
std::size_t Utf8PrefixLengthInUtf16Units(std::string_view utf8, std::size_t maxUnits);

}  // namespace tavro
