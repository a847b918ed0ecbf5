/*
 * Turns the bytes of a UTF-16 little-endian strings file into a map from key to value.
 * ParseVWStrings checks the byte order mark and the length, decodes the code units and hands them
 * to a Reader, whose helpers share one cursor that only moves forward. A failure anywhere gives up
 * the whole file, so the caller gets all entries or none.
 */
#include "vwsim/VWStringsFile.h"

namespace vwsim {
namespace {

class Reader {
public:
    explicit Reader(std::u16string text) : text_(std::move(text)) {}

    // Reads entries such as "key" = "value"; until the text ends. Text with nothing but blanks and
    // comments gives an empty map, and a repeated key keeps its last value.
    std::optional<VWStrings> Entries() {
        VWStrings entries;
        for (;;) {
            if (!SkipSpaceAndComments()) return std::nullopt;
            if (AtEnd()) return entries;
            std::u16string key;
            std::u16string value;
            if (!QuotedString(key) || !Expect(u'=') || !QuotedString(value) || !Expect(u';')) return std::nullopt;
            entries[key] = std::move(value);
        }
    }

private:
    bool AtEnd() const { return at_ >= text_.size(); }
    // Past the end this gives a null character, so looking ahead needs no bounds check. Use AtEnd
    // to tell the end from a null in the text.
    char16_t Peek(size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : u'\0'; }

    static bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

    // false for a comment that never ends.
    bool SkipSpaceAndComments() {
        while (!AtEnd()) {
            if (IsSpace(Peek())) {
                ++at_;
            } else if (Peek() == u'/' && Peek(1) == u'/') {
                while (!AtEnd() && Peek() != u'\n') ++at_;
            } else if (Peek() == u'/' && Peek(1) == u'*') {
                const size_t end = text_.find(u"*/", at_ + 2);
                if (end == std::u16string::npos) return false;
                at_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    bool Expect(char16_t c) {
        if (!SkipSpaceAndComments() || AtEnd() || Peek() != c) return false;
        ++at_;
        return true;
    }

    static int HexValue(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    // Appends to out, so callers pass an empty string. Blanks and comments are skipped only before
    // the opening quote; inside the quotes, comment marks are plain text.
    bool QuotedString(std::u16string& out) {
        if (!SkipSpaceAndComments() || AtEnd() || Peek() != u'"') return false;
        ++at_;
        while (!AtEnd()) {
            const char16_t c = text_[at_++];
            if (c == u'"') return true;
            if (c != u'\\') {
                out += c;
            } else if (!Escape(out)) {
                return false;
            }
        }
        return false;  // no closing quote
    }

    // Called with the cursor just behind the backslash. An escaped quote is consumed here, so it
    // does not end the string in QuotedString.
    bool Escape(std::u16string& out) {
        if (AtEnd()) return false;
        const char16_t c = text_[at_++];
        switch (c) {
            case u'n': out += u'\n'; return true;
            case u't': out += u'\t'; return true;
            case u'r': out += u'\r'; return true;
            case u'a': out += u'\a'; return true;
            case u'b': out += u'\b'; return true;
            case u'f': out += u'\f'; return true;
            case u'v': out += u'\v'; return true;
            case u'U':
            case u'u': {
                unsigned unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = HexValue(Peek());
                    if (digit < 0) return false;
                    unit = unit * 16 + static_cast<unsigned>(digit);
                    ++at_;
                }
                out += static_cast<char16_t>(unit);
                return true;
            }
            default:
                break;
        }
        // One to three octal digits: \101 builds 1, 8, then 65, the letter A. The largest, \777,
        // is 511 and fits a code unit.
        if (c >= u'0' && c <= u'7') {
            unsigned unit = c - u'0';
            for (int i = 0; i < 2 && Peek() >= u'0' && Peek() <= u'7'; ++i) unit = unit * 8 + (text_[at_++] - u'0');
            out += static_cast<char16_t>(unit);
            return true;
        }
        // \\, \" and any other character stand for themselves.
        out += c;
        return true;
    }

    std::u16string text_;
    size_t at_ = 0;
};

}  // namespace

std::optional<VWStrings> ParseVWStrings(std::string_view fileBytes) {
    // The length is tested first because the next tests read two bytes. A file holding only the
    // mark passes and gives an empty map.
    if (fileBytes.size() < 2 || static_cast<unsigned char>(fileBytes[0]) != 0xFF ||
        static_cast<unsigned char>(fileBytes[1]) != 0xFE || fileBytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string text;
    text.reserve((fileBytes.size() - 2) / 2);
    // Low byte first: AC 20 becomes 0x20AC. The casts to unsigned char keep a byte above 0x7F from
    // being sign-extended into the high half.
    for (size_t i = 2; i < fileBytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(fileBytes[i]) |
                                      static_cast<unsigned char>(fileBytes[i + 1]) << 8);
    return Reader(std::move(text)).Entries();
}

}  // namespace vwsim
