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

}  // namespace WebPalette
