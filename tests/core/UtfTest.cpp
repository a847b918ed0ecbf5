// The conversions every host string goes through, around the eight units the
// ASCII path takes at a time: a character that is not ASCII at each place in
// and beside such a block, surrogate pairs across it, lone surrogates.

#include <string>

#include <gtest/gtest.h>

#include "tavro/Utf.h"

namespace tavro {
namespace {

TEST(Utf, ConversionsAroundTheAsciiBlocks) {
    const std::u16string ascii = u"window.dispatchWebViewEvent([1, 2, 3]);";
    struct Insert {
        const char16_t* units;
        const char* utf8;
    };
    const Insert inserts[] = {
        {u"\u00E9", "\xC3\xA9"},                   // two bytes
        {u"\u20AC", "\xE2\x82\xAC"},               // three bytes
        {u"\U0001F600", "\xF0\x9F\x98\x80"},       // a pair: four bytes
        {u"\xD800", "\xEF\xBF\xBD"},               // lone high surrogate: U+FFFD
        {u"\xDC00", "\xEF\xBF\xBD"},               // lone low surrogate
        {u"\x7F", "\x7F"},                         // the last ASCII unit
        {u"\x80", "\xC2\x80"},                     // the first that is not
    };
    const std::string asciiUtf8(ascii.begin(), ascii.end());
    for (const Insert& insert : inserts) {
        for (std::size_t at = 0; at <= 18; ++at) {
            const std::u16string units = ascii.substr(0, at) + insert.units + ascii.substr(at);
            const std::string expected = asciiUtf8.substr(0, at) + insert.utf8 + asciiUtf8.substr(at);
            EXPECT_EQ(Utf16ToUtf8(units), expected) << at;
            const bool lone = insert.units[1] == 0 && insert.units[0] >= 0xD800 && insert.units[0] <= 0xDFFF;
            if (!lone) {
                EXPECT_EQ(Utf8ToUtf16(expected), units) << at;
            }
        }
    }
    for (std::size_t length = 0; length <= 17; ++length) {
        EXPECT_EQ(Utf16ToUtf8(ascii.substr(0, length)), asciiUtf8.substr(0, length));
    }
    // A high surrogate as the very last unit has no pair.
    EXPECT_EQ(Utf16ToUtf8(u"abcdefgh\xD83D"), "abcdefgh\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tavro
