#include "StdAfx.h"

#include "ArgumentText.h"

#include <algorithm>
#include <string_view>

#include "TavroException.h"
#include "tavro/PageBridge.h"
#include "tavro/Utf.h"

namespace WebPalette {

const std::string& ReadArgumentText(const nlohmann::json& value) {
    static const std::string kEmpty;
    if (!value.is_string()) return kEmpty;
    const std::string& text = value.get_ref<const std::string&>();
    // Checked in place. ASCII bytes are whole characters, and page texts (base64
    // above all) are mostly ASCII, so the validator starts at the first other byte.
    const auto firstNonAscii = std::find_if(text.begin(), text.end(),
                                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const std::string_view rest(text.data() + (firstNonAscii - text.begin()), text.end() - firstNonAscii);
    // Only a text the host could not represent goes to the serialiser, whose
    // exception (naming the bad byte and its index) is what the page sees.
    if (!tavro::IsValidUtf8(rest)) tavro::SerializeCompact(value);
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
