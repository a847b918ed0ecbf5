#include "ArgumentText.h"

#include "TavroException.h"
#include "tavro/PageBridge.h"
#include "tavro/Utf.h"

namespace WebPalette {

const std::string& ReadArgumentText(const nlohmann::json& value) {
    static const std::string kEmpty;
    if (!value.is_string()) return kEmpty;
    const std::string& text = value.get_ref<const std::string&>();
    // Checked in place; only a text the host could not represent is handed to
    // the serialiser, whose exception (with the bad byte's index) is the
    // rejection the page sees.
    if (!tavro::IsValidUtf8(text)) tavro::SerializeCompact(value);
    return text;
}

const std::string& ReadImageData(const nlohmann::json& value) {
    if (!value.is_string()) throw TavroException(kImageDataNotText, kImageDataNotTextLine);
    return ReadArgumentText(value);
}

void RequireArguments(const Arguments& arguments, size_t count) {
    if (arguments.size() < count) throw TavroException(kTooFewArguments, kTooFewArgumentsLine);
}

}  // namespace WebPalette
