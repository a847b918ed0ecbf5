#pragma once
// registerAppRequest: tells the page which host, system and client version it
// runs with, through three sessionStorage scripts.

#include <string>

#include "PaletteJSProvider.h"

namespace WebPalette {

void SendHostRegistration(const CPaletteJSProvider& provider);

// Everything after the first "Vectorworks " in the palette name.
std::string LoadClientVersion();

}  // namespace WebPalette
