#pragma once
// UTF-8 <-> UTF-16 conversion shared by the host string types of both stand-in
// SDKs and by the file layer. Ill-formed input never throws: each bad unit
// becomes U+FFFD, so a broken byte from the page cannot take a host down.

#include <string>
#include <string_view>

namespace tavro {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Length of the longest prefix of at most maxBytes bytes that does not end
// inside a multi-byte UTF-8 sequence.
std::size_t Utf8PrefixLength(std::string_view utf8, std::size_t maxBytes);

}  // namespace tavro
