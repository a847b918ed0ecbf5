// DecodeBase64 against a strict reference decoder written from the rules of
// the image writer: the standard alphabet, the closing run of "=" adding
// nothing, an inner "=" read as 0, bits short of a byte dropped, one
// character over a multiple of four and any other character refused.

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tavro/RenderingStore.h"

namespace {

constexpr const char* kDecoderFailure = "attempt to decode a value not in base64 char set";

int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return 0;  // only ever inside the text: the closing run is cut first
    return -1;
}

std::optional<std::vector<unsigned char>> ReferenceDecode(const std::string& text) {
    std::size_t length = text.size();
    while (length > 0 && text[length - 1] == '=') --length;
    if (length % 4 == 1) return std::nullopt;
    std::vector<unsigned char> bytes;
    unsigned bits = 0;
    int bitCount = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int sextet = SextetOf(text[i]);
        if (sextet < 0) return std::nullopt;
        bits = ((bits << 6) | static_cast<unsigned>(sextet)) & 0xFFFu;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<unsigned char>(bits >> bitCount));
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::vector<unsigned char>> expected = ReferenceDecode(text);
    std::optional<std::vector<unsigned char>> decoded;
    try {
        decoded = tavro::DecodeBase64(text);
    } catch (const std::exception& error) {
        // The handlers report this text with "error location unknown".
        FUZZ_CHECK(std::strcmp(error.what(), kDecoderFailure) == 0);
    }
    FUZZ_CHECK(decoded.has_value() == expected.has_value());
    if (decoded) FUZZ_CHECK(*decoded == *expected);
    return 0;
}
