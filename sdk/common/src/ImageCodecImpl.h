#pragma once
// The platform half of ImageCodec.h (ImageCodec_posix.cpp, ImageCodec_win.cpp).
// Callers have checked that rasters are valid and byte inputs not empty.

#include "simhost/ImageCodec.h"

namespace simhost::detail {

std::optional<std::vector<std::uint8_t>> EncodePngImpl(const Raster& raster);
std::optional<std::vector<std::uint8_t>> EncodeTiffImpl(const Raster& raster);
std::optional<Raster> DecodePngImpl(const std::vector<std::uint8_t>& png);
std::optional<Raster> DecodeTiffImpl(const std::vector<std::uint8_t>& tiff);

}  // namespace simhost::detail
