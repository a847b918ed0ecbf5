#pragma once
// The bridge calls that save renderings, choose and show the renderings
// folder, and open addresses in the default browser.

#include "PaletteJSProvider.h"

namespace WebPalette {

void SaveRenderedImage(const CPaletteJSProvider& provider, const Arguments& arguments);
void SaveRenderingAs(const CPaletteJSProvider& provider, const Arguments& arguments);
void SetRenderingsFolder(const CPaletteJSProvider& provider, const Arguments& arguments);
void OpenRenderingsFolder(const CPaletteJSProvider& provider, const Arguments& arguments);
void OpenUrlExternalBrowser(const CPaletteJSProvider& provider, const Arguments& arguments);

// Only these schemes reach the system's browser: any other would let the
// page start whatever program a protocol handler names.
bool IsBrowserAddress(const std::string& address);

}  // namespace WebPalette
