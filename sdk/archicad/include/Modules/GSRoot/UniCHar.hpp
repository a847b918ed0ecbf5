#pragma once
// The unit of the host's Unicode strings.

#include "Definitions.hpp"

namespace GS {
namespace UniChar {
using Layout = Utf16Char;  // one UTF-16 code unit
}
}  // namespace GS
