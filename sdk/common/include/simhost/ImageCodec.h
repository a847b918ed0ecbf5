#pragma once
// PNG and TIFF for the simulated hosts' view exports and picture conversion,
// through the platform's own codecs: libpng and libtiff on Linux, the Windows
// Imaging Component on Windows. Both legs so handle real image files.

#include <cstdint>
#include <optional>
#include <vector>

namespace simhost {

// 8-bit RGBA pixels, rows top first, straight (not premultiplied) alpha.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    // At least one pixel, and exactly the bytes its size needs.
    bool Valid() const;
    bool operator==(const Raster& other) const {
        return width == other.width && height == other.height && rgba == other.rgba;
    }
};

// Nothing when the raster is not valid or the codec fails.
std::optional<std::vector<std::uint8_t>> EncodePng(const Raster& raster);
// An uncompressed TIFF with unassociated alpha; nothing as for EncodePng.
std::optional<std::vector<std::uint8_t>> EncodeTiff(const Raster& raster);

// Nothing when the bytes are no readable PNG.
std::optional<Raster> DecodePng(const std::vector<std::uint8_t>& png);
// The first image of a TIFF; nothing when the bytes are no readable TIFF.
std::optional<Raster> DecodeTiff(const std::vector<std::uint8_t>& tiff);
// The first image of a TIFF as a PNG; nothing when the bytes are no readable TIFF.
std::optional<std::vector<std::uint8_t>> TiffToPng(const std::vector<std::uint8_t>& tiff);

}  // namespace simhost
