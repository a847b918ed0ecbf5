/*
 * Checks rasters and byte inputs before handing them to the platform's codec, so that the
 * implementations can rely on valid sizes and non-empty data.
 */
#include "simhost/ImageCodec.h"

#include "ImageCodecImpl.h"

namespace simhost {

bool Raster::Valid() const {
    // The sign tests come first: a negative width or height would turn into a huge value in the
    // size_t product. A 3 by 2 raster needs 24 bytes.
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

std::optional<std::vector<std::uint8_t>> EncodePng(const Raster& raster) {
    if (!raster.Valid()) return std::nullopt;
    return detail::EncodePngImpl(raster);
}

std::optional<std::vector<std::uint8_t>> EncodeTiff(const Raster& raster) {
    if (!raster.Valid()) return std::nullopt;
    return detail::EncodeTiffImpl(raster);
}

std::optional<Raster> DecodePng(const std::vector<std::uint8_t>& png) {
    if (png.empty()) return std::nullopt;
    return detail::DecodePngImpl(png);
}

std::optional<Raster> DecodeTiff(const std::vector<std::uint8_t>& tiff) {
    if (tiff.empty()) return std::nullopt;
    std::optional<Raster> raster = detail::DecodeTiffImpl(tiff);
    if (!raster || !raster->Valid()) return std::nullopt;
    return raster;
}

std::optional<std::vector<std::uint8_t>> TiffToPng(const std::vector<std::uint8_t>& tiff) {
    const std::optional<Raster> raster = DecodeTiff(tiff);
    if (!raster) return std::nullopt;
    // DecodeTiff has already checked the raster, so the implementation is called directly.
    return detail::EncodePngImpl(*raster);
}

}  // namespace simhost
