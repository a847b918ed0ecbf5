#pragma once
// Turning the JSON values of a page call into the texts the handlers read.

#include <cstdint>
#include <string>

#include "PaletteJSProvider.h"

namespace WebPalette {

// The text of a string argument exactly as the page sent it, NULs included;
// the empty text for any other kind of value. The text is the argument's own
// (no copy), so it lives as long as the call's argument list. A string that
// is not valid UTF-8 raises the serialiser's exception.
const std::string& ReadArgumentText(const nlohmann::json& value);

inline constexpr const char* kImageDataNotText = "The image data must be base64 text.";
inline constexpr std::int32_t kImageDataNotTextLine = 1105;

// The image data of a save: a string argument read as above. Any other kind
// of value raises TavroException, so it never passes for an empty image.
const std::string& ReadImageData(const nlohmann::json& value);

inline constexpr const char* kTooFewArguments = "The page passed fewer arguments than this call needs.";
inline constexpr std::int32_t kTooFewArgumentsLine = 1101;

// Raises TavroException when the call has fewer than count arguments, so a
// handler never reads past the list.
void RequireArguments(const Arguments& arguments, size_t count);

}  // namespace WebPalette
