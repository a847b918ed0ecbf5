// The scripts the plug-ins run in the page: what the page gets is read back
// out of each script by parsing it as JavaScript would (a strict reader of
// the literals the writers emit) and compared with what went in.
//
// Input: one byte choosing the writer, then its text or bytes.

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "tavro/PageBridge.h"
#include "tavro/TavroException.h"
#include "tavro/Utf.h"

namespace {

using nlohmann::json;
using Units = std::u16string_view;

constexpr std::string_view kEventHead = "window.dispatchWebViewEvent(";
constexpr std::string_view kEventTail = ");";

// --- A strict reader of JavaScript literals ------------------------------------
// Over UTF-16, as the page's engine reads the script. What is not plain
// JavaScript, or what would depend on sloppy-mode octal, is refused.

class LiteralReader {
public:
    // The reader keeps only a view, so the string behind it must outlive the reader; callers hold
    // the converted script in a named variable for this reason.
    explicit LiteralReader(Units text) : text_(text) {}

    bool AtEnd() const { return at_ == text_.size(); }
    // Moves on only when the whole expected text is there. Near the end substr returns a shorter
    // piece, which compares unequal, so at_ cannot pass the end of the text.
    bool Take(Units expected) {
        if (text_.substr(at_, expected.size()) != expected) return false;
        at_ += expected.size();
        return true;
    }
    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == u' ' || text_[at_] == u'\t' || text_[at_] == u'\n' || text_[at_] == u'\r'))
            ++at_;
    }

    // Reads one quoted literal and returns its decoded units without the quotes. On a refusal the
    // position stays where reading stopped, so a caller has to give up rather than try another
    // form.
    std::optional<std::u16string> String() {
        if (at_ >= text_.size() || (text_[at_] != u'\'' && text_[at_] != u'"')) return std::nullopt;
        const char16_t quote = text_[at_++];
        std::u16string value;
        while (at_ < text_.size()) {
            const char16_t c = text_[at_++];
            if (c == quote) return value;
            if (c == u'\n' || c == u'\r') return std::nullopt;  // a line break ends no literal
            // Raw U+2028 and U+2029 are taken as ordinary characters here, as JavaScript has
            // allowed inside string literals since ES2019. The other kind of quote is ordinary
            // too.
            if (c != u'\\') {
                value += c;
                continue;
            }
            if (!Escape(value)) return std::nullopt;
        }
        return std::nullopt;
    }

    // Objects, arrays, strings and decimal integers: what the event objects hold.
    std::optional<json> Value() {
        // Space before a value is skipped here, also for nested values, but space after it is left
        // to the caller.
        SkipSpace();
        if (at_ >= text_.size()) return std::nullopt;
        const char16_t c = text_[at_];
        if (c == u'{') return Object();
        if (c == u'[') return Array();
        if (c == u'\'' || c == u'"') {
            auto text = String();
            if (!text) return std::nullopt;
            // The JSON library holds strings as UTF-8, so a lone surrogate written as an escape
            // arrives as U+FFFD.
            return json(tavro::Utf16ToUtf8(*text));
        }
        return Integer();
    }

private:
    // Entered with at_ just past the backslash. Appends what the escape stands for, which is
    // nothing for a line continuation, and answers false where the literal must be refused.
    bool Escape(std::u16string& value) {
        if (at_ >= text_.size()) return false;
        const char16_t e = text_[at_++];
        switch (e) {
            case u'n': value += u'\n'; return true;
            case u'r': value += u'\r'; return true;
            case u't': value += u'\t'; return true;
            case u'b': value += u'\b'; return true;
            case u'f': value += u'\f'; return true;
            case u'v': value += u'\v'; return true;
            case u'\n': case u'\u2028': case u'\u2029': return true;  // line continuation
            case u'\r':
                // CR LF is one line break, so the LF goes with it; left behind, it would be
                // refused as a raw line break in the literal.
                if (at_ < text_.size() && text_[at_] == u'\n') ++at_;
                return true;
            case u'0':
                // \0 is NUL only when no digit follows; \01 would be read as octal in sloppy mode.
                if (at_ < text_.size() && text_[at_] >= u'0' && text_[at_] <= u'9') return false;
                value += u'\0';
                return true;
            case u'x': return Hex(2, value);
            case u'u':
                if (at_ < text_.size() && text_[at_] == u'{') return CodePointEscape(value);
                return Hex(4, value);
            default:
                if (e >= u'1' && e <= u'9') return false;  // octal, or \8 \9
                value += e;  // ' " \ and every character without a meaning of its own
                return true;
        }
    }
    static int HexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }
    bool Hex(int digits, std::u16string& value) {
        char32_t unit = 0;
        for (int k = 0; k < digits; ++k) {
            if (at_ >= text_.size() || HexDigit(text_[at_]) < 0) return false;
            unit = unit * 16 + HexDigit(text_[at_++]);
        }
        value += static_cast<char16_t>(unit);
        return true;
    }
    bool CodePointEscape(std::u16string& value) {
        ++at_;
        char32_t point = 0;
        int digits = 0;
        while (at_ < text_.size() && HexDigit(text_[at_]) >= 0) {
            point = point * 16 + HexDigit(text_[at_++]);
            // Checked after every digit, so the next multiplication by 16 starts from at most
            // 0x10FFFF and cannot overflow, however many digits the input holds. Leading zeros are
            // allowed, as in JavaScript.
            if (point > 0x10FFFF) return false;
            ++digits;
        }
        if (digits == 0 || !Take(u"}")) return false;
        value += fuzz::EncodeUtf16(point);
        return true;
    }
    std::optional<json> Integer() {
        const std::size_t start = at_;
        std::uint64_t number = 0;
        while (at_ < text_.size() && text_[at_] >= u'0' && text_[at_] <= u'9') {
            number = number * 10 + (text_[at_++] - u'0');
            // Stopping above 32 bits keeps the next step, number * 10 + 9, far inside 64 bits. A
            // minus sign is not a digit, so negative numbers end in the refusal below.
            if (number > 0xFFFFFFFFu) return std::nullopt;
        }
        const std::size_t digits = at_ - start;
        // "07" would be octal in the page; "" no number at all.
        if (digits == 0 || (digits > 1 && text_[start] == u'0')) return std::nullopt;
        return json(number);
    }
    // Entered on the bracket that Value has only looked at. A trailing comma is refused: in "[1,]"
    // the next Value meets "]" and Integer finds no digits.
    std::optional<json> Array() {
        ++at_;
        json items = json::array();
        SkipSpace();
        if (Take(u"]")) return items;
        for (;;) {
            auto item = Value();
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
            SkipSpace();
            if (Take(u"]")) return items;
            if (!Take(u",")) return std::nullopt;
        }
    }
    // Keys must be quoted strings, though JavaScript also takes bare names. After a comma another
    // key is required, so "{'a':1,}" is refused.
    std::optional<json> Object() {
        ++at_;
        json members = json::object();
        SkipSpace();
        if (Take(u"}")) return members;
        for (;;) {
            SkipSpace();
            // Nesting works by recursion: Object and Array call Value again for each member or
            // item.
            auto key = String();
            if (!key) return std::nullopt;
            const std::string name = tavro::Utf16ToUtf8(*key);
            // JavaScript would silently keep the last of two equal keys; refusing them keeps a
            // repeated member from hiding behind a correct one.
            if (members.contains(name)) return std::nullopt;
            SkipSpace();
            if (!Take(u":")) return std::nullopt;
            auto member = Value();
            if (!member) return std::nullopt;
            members[name] = std::move(*member);
            SkipSpace();
            if (Take(u"}")) return members;
            if (!Take(u",")) return std::nullopt;
        }
    }

    Units text_;
    std::size_t at_ = 0;
};

// The event object inside "window.dispatchWebViewEvent(" ... ");".
std::string EventObjectText(const std::string& script) {
    // This comes first because it keeps the head and tail from overlapping and the unsigned
    // subtractions below from wrapping.
    FUZZ_CHECK(script.size() >= kEventHead.size() + kEventTail.size());
    FUZZ_CHECK(script.compare(0, kEventHead.size(), kEventHead) == 0);
    FUZZ_CHECK(script.compare(script.size() - kEventTail.size(), kEventTail.size(), kEventTail) == 0);
    return script.substr(kEventHead.size(), script.size() - kEventHead.size() - kEventTail.size());
}

// Turns a parse error into a reported failure. The parser requires the whole text to be one JSON
// value, so anything after the object is an error too.
json ParseJson(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::exception&) {
        fuzz::Fail("event object is not JSON", __FILE__, __LINE__);
    }
}

// Ill-formed UTF-8 as a replacing decoder shows it: each maximal ill-formed
// part (the longest start of a well-formed sequence, or one byte) is one U+FFFD.
std::string WithIllFormedReplaced(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = fuzz::WellFormedLength(text, i)) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // At least one byte is skipped, or a byte that starts nothing would hold the loop
            // forever. E2 82 41 gives one U+FFFD for the first two bytes and then "A".
            i += std::max<std::size_t>(fuzz::MatchUtf8(text, i).matched, 1);
        }
    }
    return out;
}

// --- The writers ------------------------------------------------------------------

void CheckStorageScript(unsigned selector, const std::string& value) {
    static const char* const kKeys[] = {tavro::kParentAppVersionKey, tavro::kParentAppOSKey, tavro::kClientVersionKey,
                                        tavro::kRenderDirectoryKey};
    // The selector is 0 to 7: bit 0 picks the storage, bits 1 and 2 the key. For 5 (binary 101)
    // that is session storage and index 2, kClientVersionKey.
    const bool session = (selector & 1) != 0;
    const std::string key = kKeys[(selector >> 1) & 3];
    const std::string script =
        tavro::MakeStorageScript(session ? tavro::Storage::kSessionStorage : tavro::Storage::kLocalStorage, key, value);
    if (fuzz::IsWellFormedUtf8(value)) FUZZ_CHECK(fuzz::IsWellFormedUtf8(script));

    // <storage>.setItem(<key literal>, <value literal>); and nothing else.
    const std::u16string units = tavro::Utf8ToUtf16(script);
    LiteralReader reader(units);
    FUZZ_CHECK(reader.Take(session ? u"sessionStorage.setItem(" : u"localStorage.setItem("));
    const auto pageKey = reader.String();
    FUZZ_CHECK(pageKey && *pageKey == tavro::Utf8ToUtf16(key));
    FUZZ_CHECK(reader.Take(u", "));
    const auto pageValue = reader.String();
    FUZZ_CHECK(pageValue.has_value());
    // Both sides go through the same conversion, so ill-formed bytes in the value compare as the
    // replacement characters the page would see.
    FUZZ_CHECK(*pageValue == tavro::Utf8ToUtf16(value));
    FUZZ_CHECK(reader.Take(u");"));
    // Reaching the end here shows that no part of the value closed its literal early and ran on as
    // script.
    FUZZ_CHECK(reader.AtEnd());
}

// The bytes become an array of numbers, so {0, 255} is [0,255] and an empty image is [].
json ImageEvent(const std::vector<unsigned char>& image) {
    return {{"action", "BaseImageChanged"}, {"payload", {{"image", image}}}};
}

void CheckVectorworksImageEvent(const std::vector<unsigned char>& image) {
    const std::string object = EventObjectText(tavro::MakeVectorworksImageEventScript(image));
    FUZZ_CHECK(ParseJson(object) == ImageEvent(image));
    // Exactly the compact form the JSON library gives for the event.
    FUZZ_CHECK(object == ImageEvent(image).dump());
}

// Read with LiteralReader instead of the JSON parser, so the script may use any literal form that
// reader accepts, such as single quotes, as long as the values match.
void CheckArchicadImageEvent(const std::vector<unsigned char>& image) {
    const std::u16string object = tavro::Utf8ToUtf16(EventObjectText(tavro::MakeArchicadImageEventScript(image)));
    LiteralReader reader(object);
    const auto event = reader.Value();
    FUZZ_CHECK(event.has_value());
    reader.SkipSpace();
    FUZZ_CHECK(reader.AtEnd());
    FUZZ_CHECK(*event == ImageEvent(image));
}

void CheckDomainErrorEvent(const std::string& errorText) {
    const json event = ParseJson(EventObjectText(tavro::MakeDomainErrorEventScript(errorText)));
    // Two members in all, with both names checked, leave no room for an extra one.
    FUZZ_CHECK(event.size() == 2 && event.value("action", "") == "DomainError");
    FUZZ_CHECK(event.contains("payload") && event["payload"].is_string());
    FUZZ_CHECK(event["payload"].get<std::string>() == WithIllFormedReplaced(errorText));
}

// Bytes: 4 of the line (little-endian), 1 choosing TavroException, 1 the
// context's length, then the context and the message.
void CheckErrorText(std::string_view bytes) {
    if (bytes.size() < 6) return;
    // Widening to 32 unsigned bits before the shifts keeps byte(3) << 24 from overflowing a signed
    // int. FF FF FF FF then becomes line -1, so negative lines are tried as well.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(fuzz::ByteAt(bytes, i)); };
    const auto line = static_cast<std::int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
    const bool tavroError = (byte(4) & 1) != 0;
    // The size is at least 6 here, so the subtraction cannot wrap. With 10 bytes and a length byte
    // of 200 the context gets the remaining 4 and the message is empty.
    const std::size_t contextLength = std::min<std::size_t>(byte(5), bytes.size() - 6);
    const std::string context(bytes.substr(6, contextLength));
    const std::string message(bytes.substr(6 + contextLength));

    // The longest line number, -2147483648, needs 11 characters and the terminator.
    char location[32];
    std::snprintf(location, sizeof location, "%" PRId32, line);
    const std::string text = tavroError ? tavro::ComposeErrorText(context, TavroException(message, line))
                                        : tavro::ComposeErrorText(context, std::runtime_error(message));
    // what() is a C string: a NUL in the message ends it there.
    const std::string shown = message.substr(0, message.find('\0'));
    FUZZ_CHECK(text == context + " error: " + shown + ", location: " + (tavroError ? location : "error location unknown"));
    // The composed text goes on through the event writer, which must carry ill-formed bytes from
    // the context or message as replacement characters.
    CheckDomainErrorEvent(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // 0 to 7 go to the storage script with the selector's own bits, and 8 to 11 pick one of the
    // other checks; a first byte of 23 gives 11, the error text.
    const unsigned selector = data[0] % 12;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<unsigned char> bytes(data + 1, data + size);
    if (selector < 8)
        CheckStorageScript(selector, text);
    else if (selector == 8)
        CheckVectorworksImageEvent(bytes);
    else if (selector == 9)
        CheckArchicadImageEvent(bytes);
    else if (selector == 10)
        CheckDomainErrorEvent(text);
    else
        CheckErrorText(text);
    return 0;
}
