#pragma once
// Character codes of 8-bit texts.

#include "Definitions.hpp"

// CC_Default is the system's code page, which is no UTF-8 one: this stand-in
// plays a Western European Windows (code page 1252) everywhere, so that a
// UTF-8 text read as CC_Default comes out wrong, as it would on such a
// machine. CC_UTF8 is the only 8-bit code that holds every character.
enum GSCharCode {
    CC_Default = 0,
    CC_System = 1,
    CC_WestEuropean = 11,
    CC_UTF8 = 99,
    CC_UTF16 = 100,
};
