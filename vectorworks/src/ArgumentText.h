#pragma once
// Turning the JSON values of a page call into the texts the handlers read.

#include <cstdint>
#include <string>

#include "PaletteJSProvider.h"

namespace WebPalette {

// The text of a string argument exactly as the page sent it; the empty text
// for any other kind of value. A string that is not valid UTF-8 raises the
// serialiser's exception.
std::string ReadArgumentText(const nlohmann::json& value);

inline constexpr const char* kTooFewArguments = "The page passed fewer arguments than this call needs.";
inline constexpr std::int32_t kTooFewArgumentsLine = 1101;

// Raises TavroException when the call has fewer than count arguments, so a
// handler never reads past the list.
void RequireArguments(const Arguments& arguments, size_t count);

}  // namespace WebPalette
