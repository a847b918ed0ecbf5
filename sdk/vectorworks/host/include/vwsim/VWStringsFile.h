#pragma once
// The strings files of a plug-in's resource package (<package>.vwr/Strings/
// <name>.vwstrings), read as Vectorworks reads them: UTF-16 little endian
// with its byte order mark, entries
//     "key"<whitespace>= "value";
// in the form of Apple's .strings files, with /* */ and // comments and the
// escapes \\ \" \n \t \r \a \b \f \v, \U or \u with four hexadecimal digits,
// up to three octal digits, and a backslash before any other character
// standing for that character.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vwsim {

using VWStrings = std::map<std::u16string, std::u16string>;

// The file's entries (a later entry of a key replaces an earlier one); none
// at all, std::nullopt, for a file that is not in that form anywhere, as the
// host then finds no string in it.
std::optional<VWStrings> ParseVWStrings(std::string_view fileBytes);

}  // namespace vwsim
