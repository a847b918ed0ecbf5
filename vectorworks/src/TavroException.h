#pragma once
// The plug-in raises expected failures with the core's exception type.

#include "tavro/TavroException.h"

namespace WebPalette {
using ::TavroException;
}  // namespace WebPalette
