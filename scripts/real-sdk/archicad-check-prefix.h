// Force-included by scripts/check-real-sdk.sh ahead of every Archicad
// source; never part of the add-on or its Visual Studio build.
//
// Inc/API_ValueWrappers.hpp calls std::memcpy without including <cstring>;
// MSVC's standard headers happen to bring it in, libstdc++'s do not.
#pragma once
#include <cstring>
