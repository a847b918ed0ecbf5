#include "tavro/PageBridge.h"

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

// Appends "0".."255" without going through a stream: previews are tens of
// megabytes, and this runs once per byte.
void AppendByte(std::string& out, unsigned char byte) {
    if (byte >= 100) out += static_cast<char>('0' + byte / 100);
    if (byte >= 10) out += static_cast<char>('0' + byte / 10 % 10);
    out += static_cast<char>('0' + byte % 10);
}

// The numbers of both forms differ only in their separator. Written directly:
// the same text nlohmann gives for an array of unsigned numbers, without a JSON
// value per byte in memory.
std::string ImageEventScript(const char* head, const std::vector<unsigned char>& image,
                             const std::string& separator, const char* tail) {
    std::string script;
    script.reserve(64 + image.size() * (3 + separator.size()));
    script += kEventScriptPrefix;
    script += head;
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (i != 0) script += separator;
        AppendByte(script, image[i]);
    }
    script += tail;
    script += kEventScriptSuffix;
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
