#include "tavro/PageBridge.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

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

// The numbers of both forms differ only in their separator. Written directly:
// the same text nlohmann gives for an array of unsigned numbers, without a JSON
// value per byte in memory.
template <typename Char, std::size_t Width>
std::basic_string<Char> ImageEventScript(const char* head, const std::vector<unsigned char>& image,
                                         const NumberTable<Char, Width>& table, const char* tail) {
    const std::string prefix = std::string(kEventScriptPrefix) + head;
    const std::string suffix = std::string(tail) + kEventScriptSuffix;
    // Room for the longest numbers, and for the last entry's full-width copy.
    std::basic_string<Char> script(prefix.size() + image.size() * (3 + table.separatorSize) + Width + suffix.size(),
                                   Char());
    Char* const start = &script[0];
    Char* out = std::copy(prefix.begin(), prefix.end(), start);
    for (const unsigned char byte : image) {
        std::memcpy(out, table.texts[byte].data(), Width * sizeof(Char));
        out += table.lengths[byte];
    }
    if (!image.empty()) out -= table.separatorSize;  // no separator after the last number
    out = std::copy(suffix.begin(), suffix.end(), out);
    script.resize(static_cast<std::size_t>(out - start));
    return script;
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
