#include "tavro/PageBridge.h"

#include <array>
#include <cctype>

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

// The decimal text of every byte value, so that a preview of tens of
// megabytes is written with plain copies.
struct ByteText {
    char digits[3];
    unsigned char length;
};

const std::array<ByteText, 256>& ByteTexts() {
    static const std::array<ByteText, 256> texts = [] {
        std::array<ByteText, 256> table{};
        for (int value = 0; value < 256; ++value) {
            const std::string text = std::to_string(value);
            text.copy(table[value].digits, text.size());
            table[value].length = static_cast<unsigned char>(text.size());
        }
        return table;
    }();
    return texts;
}

// The numbers of both forms differ only in their separator. Written directly:
// the same text nlohmann gives for an array of unsigned numbers, without a JSON
// value per byte in memory.
std::string ImageEventScript(const std::string& head, const std::vector<unsigned char>& image,
                             const std::string& separator, const std::string& tail) {
    const std::string prefix = kEventScriptPrefix + head;
    const std::string suffix = tail + kEventScriptSuffix;
    std::string script(prefix.size() + image.size() * (3 + separator.size()) + suffix.size(), '\0');
    char* out = prefix.copy(script.data(), prefix.size()) + script.data();
    const auto& texts = ByteTexts();
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (i != 0) out += separator.copy(out, separator.size());
        const ByteText& text = texts[image[i]];
        for (unsigned char k = 0; k < text.length; ++k) *out++ = text.digits[k];
    }
    out += suffix.copy(out, suffix.size());
    script.resize(static_cast<std::size_t>(out - script.data()));
    return script;
}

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
    return ImageEventScript(kVectorworksImageEventHead, image, ",", kVectorworksImageEventTail);
}

std::string MakeArchicadImageEventScript(const std::vector<unsigned char>& image) {
    return ImageEventScript(kArchicadImageEventHead, image, ", ", kArchicadImageEventTail);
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
