#pragma once
// getPreviewImage: the current view as PNG bytes in a BaseImageChanged event.

#include "PaletteJSProvider.h"

namespace WebPalette {

void GetPreviewImage(const CPaletteJSProvider& provider);

}  // namespace WebPalette
