#include "tavro/PageBridge.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <functional>

#include <nlohmann/json.hpp>

#include "tavro/TavroException.h"

namespace tavro {
namespace {

constexpr const char* kEventScriptPrefix = "window.dispatchWebViewEvent(";
constexpr const char* kEventScriptSuffix = ");";

constexpr const char* kVectorworksImageEventHead = R"({"action":"BaseImageChanged","payload":{"image":[)";
constexpr const char* kVectorworksImageEventTail = "]}}";
constexpr const char* kArchicadImageEventHead = "{'action': 'BaseImageChanged', 'payload': {'image': [";
constexpr const char* kArchicadImageEventTail = "] } }";

// The decimal text of every byte value followed by the separator, padded to a
// fixed width: one fixed-size copy per byte (a single store) writes an entry,
// and the entry's length says how far the text moves on. A preview of tens of
// megabytes is written in about the time its memory takes to fill. The text
// is ASCII, so it is written as UTF-8 or UTF-16 alike.
template <typename Char, std::size_t Width>
struct NumberTable {
    std::array<std::array<Char, Width>, 256> texts{};
    std::array<unsigned char, 256> lengths{};
    std::size_t separatorSize;

    explicit NumberTable(const std::string& separator) : separatorSize(separator.size()) {
        for (int value = 0; value < 256; ++value) {
            const std::string text = std::to_string(value) + separator;
            std::copy(text.begin(), text.begin() + std::min(text.size(), Width), texts[value].begin());
            lengths[value] = static_cast<unsigned char>(text.size());
        }
    }
};

// One entry per byte, each followed by its separator: a single fixed-size
// copy writes an entry, so `out` needs Width units of room past the text.
template <typename Char, std::size_t Width>
Char* WriteNumbers(const unsigned char* begin, const unsigned char* end, const NumberTable<Char, Width>& table,
                   Char* out) {
    for (const unsigned char* byte = begin; byte != end; ++byte) {
        std::memcpy(out, table.texts[*byte].data(), Width * sizeof(Char));
        out += table.lengths[*byte];
    }
    return out;
}

// The number of lanes whose top bit is set: their ones, summed into the top
// byte by one multiplication.
inline std::size_t LanesSet(std::uint64_t topBits) {
    return static_cast<std::size_t>(((topBits >> 7) * 0x0101010101010101ull) >> 56);
}

struct LongNumbers {
    std::size_t twoDigits = 0;
    std::size_t threeDigits = 0;
};

// How many of the bytes are at least 10, and at least 100 (the numbers with
// a second and a third digit), eight bytes at a time: for each byte its low
// seven bits plus 128 - 10 (or 128 - 100) reach the top bit exactly when it
// is that large, and a byte of 128 or more has it set already. The lanes
// never carry into each other.
LongNumbers CountLongNumbers(const std::vector<unsigned char>& image) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kTop = 0x8080808080808080ull;
    constexpr std::uint64_t kTo10 = 0x7676767676767676ull, kTo100 = 0x1C1C1C1C1C1C1C1Cull;
    LongNumbers count;
    const unsigned char* byte = image.data();
    const std::size_t words = image.size() / 8;
    for (std::size_t i = 0; i < words; ++i, byte += 8) {
        std::uint64_t x;
        std::memcpy(&x, byte, 8);
        count.twoDigits += LanesSet((((x & kLow7) + kTo10) | x) & kTop);
        count.threeDigits += LanesSet((((x & kLow7) + kTo100) | x) & kTop);
    }
    for (; byte != image.data() + image.size(); ++byte) {
        count.twoDigits += *byte >= 10;
        count.threeDigits += *byte >= 100;
    }
    return count;
}

// The exact length of the numbers and their separators: the memory for the
// script is taken once, for exactly its text.
template <typename Char, std::size_t Width>
std::size_t NumbersLength(const std::vector<unsigned char>& image, const NumberTable<Char, Width>& table) {
    if (image.empty()) return 0;
    const LongNumbers count = CountLongNumbers(image);
    // One digit and a separator each, the longer numbers' further digits, and
    // no separator after the last number.
    return image.size() * (1 + table.separatorSize) + count.twoDigits + count.threeDigits - table.separatorSize;
}

struct ScriptFrame {
    std::string prefix;
    std::string suffix;
    ScriptFrame(const char* head, const char* tail)
        : prefix(std::string(kEventScriptPrefix) + head), suffix(std::string(tail) + kEventScriptSuffix) {}

    template <typename Char, std::size_t Width>
    std::size_t ScriptLength(const std::vector<unsigned char>& image, const NumberTable<Char, Width>& table) const {
        return prefix.size() + NumbersLength(image, table) + suffix.size();
    }
};

// The numbers of both forms differ only in their separator. Written directly:
// the same text nlohmann gives for an array of unsigned numbers, without a JSON
// value per byte in memory.
template <typename Char, std::size_t Width>
std::basic_string<Char> ImageEventScript(const char* head, const std::vector<unsigned char>& image,
                                         const NumberTable<Char, Width>& table, const char* tail) {
    const ScriptFrame frame(head, tail);
    const std::size_t length = frame.ScriptLength(image, table);
    // Room for the last entry's full-width copy, given back at the end.
    std::basic_string<Char> script(length + Width, Char());
    Char* const start = &script[0];
    Char* out = std::copy(frame.prefix.begin(), frame.prefix.end(), start);
    out = WriteNumbers(image.data(), image.data() + image.size(), table, out);
    if (!image.empty()) out -= table.separatorSize;
    std::copy(frame.suffix.begin(), frame.suffix.end(), out);
    script.resize(length);
    return script;
}

// The same text handed over in pieces, in order.
template <typename Char, std::size_t Width>
void WriteImageEventScriptPieces(const char* head, const std::vector<unsigned char>& image,
                                 const NumberTable<Char, Width>& table, const char* tail,
                                 const std::function<void(const Char*, std::size_t)>& append) {
    constexpr std::size_t kBytesPerPiece = 4096;
    const ScriptFrame frame(head, tail);
    std::vector<Char> piece(frame.prefix.size() + kBytesPerPiece * Width + frame.suffix.size() + Width);
    Char* out = std::copy(frame.prefix.begin(), frame.prefix.end(), piece.data());
    const unsigned char* byte = image.data();
    const unsigned char* const end = byte + image.size();
    for (;;) {
        const unsigned char* const pieceEnd = byte + std::min<std::size_t>(kBytesPerPiece, end - byte);
        out = WriteNumbers(byte, pieceEnd, table, out);
        byte = pieceEnd;
        if (byte == end) break;
        append(piece.data(), static_cast<std::size_t>(out - piece.data()));
        out = piece.data();
    }
    if (!image.empty()) out -= table.separatorSize;
    out = std::copy(frame.suffix.begin(), frame.suffix.end(), out);
    append(piece.data(), static_cast<std::size_t>(out - piece.data()));
}

constexpr const char* kVectorworksSeparator = ",";
constexpr const char* kArchicadSeparator = ", ";

}  // namespace

std::string ComposeErrorText(const std::string& context, const std::exception& error) {
    std::string text = context;
    text += " error: ";
    text += error.what();
    text += ", location: ";
    if (const auto* tavro = dynamic_cast<const TavroException*>(&error))
        text += std::to_string(tavro->line());
    else
        text += kUnknownLocation;
    return text;
}

std::string MakeEventScript(const std::string& eventObjectText) {
    return kEventScriptPrefix + eventObjectText + kEventScriptSuffix;
}

std::string SerializeCompact(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

std::string MakeVectorworksImageEventScript(const std::vector<unsigned char>& image) {
    static const NumberTable<char, 4> table(kVectorworksSeparator);
    return ImageEventScript(kVectorworksImageEventHead, image, table, kVectorworksImageEventTail);
}

std::u16string MakeVectorworksImageEventScriptUtf16(const std::vector<unsigned char>& image) {
    static const NumberTable<char16_t, 4> table(kVectorworksSeparator);
    return ImageEventScript(kVectorworksImageEventHead, image, table, kVectorworksImageEventTail);
}

std::string MakeArchicadImageEventScript(const std::vector<unsigned char>& image) {
    static const NumberTable<char, 8> table(kArchicadSeparator);
    return ImageEventScript(kArchicadImageEventHead, image, table, kArchicadImageEventTail);
}

std::size_t ArchicadImageEventScriptLength(const std::vector<unsigned char>& image) {
    static const NumberTable<char, 8> table(kArchicadSeparator);
    return ScriptFrame(kArchicadImageEventHead, kArchicadImageEventTail).ScriptLength(image, table);
}

void WriteArchicadImageEventScriptUtf16(const std::vector<unsigned char>& image,
                                        const std::function<void(const char16_t*, std::size_t)>& append) {
    static const NumberTable<char16_t, 8> table(kArchicadSeparator);
    WriteImageEventScriptPieces(kArchicadImageEventHead, image, table, kArchicadImageEventTail, append);
}

std::string MakeDomainErrorEventScript(const std::string& errorText) {
    const nlohmann::json event = {{"action", "DomainError"}, {"payload", errorText}};
    // Replacing instead of rejecting: the error path must always reach the page.
    return MakeEventScript(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool IsBrowserAddress(const std::string& address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = address.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

std::string MakeStorageScript(Storage storage, const std::string& key, const std::string& value) {
    std::string script = storage == Storage::kSessionStorage ? "sessionStorage" : "localStorage";
    script += ".setItem('";
    script += key;
    script += "', '";
    for (const char c : value) {
        switch (c) {
            case '\\': script += "\\\\"; break;
            case '\'': script += "\\'"; break;
            case '\n': script += "\\n"; break;
            case '\r': script += "\\r"; break;
            default: script += c;
        }
    }
    script += "');";
    return script;
}

}  // namespace tavro
