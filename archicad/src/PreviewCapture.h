#pragma once
// getPreviewImage: the current view, saved as TIFF, converted to PNG by the
// host, and sent to the page as a BaseImageChanged event.

class BrowserPalette;

void CapturePreview(BrowserPalette& palette);
