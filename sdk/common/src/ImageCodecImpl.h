#pragma once
// The platform half of ImageCodec.h (ImageCodec_posix.cpp, ImageCodec_win.cpp).
// Callers have checked that rasters are valid and byte inputs not empty.

#include "simhost/ImageCodec.h"

namespace simhost::detail {

std::optional<std::vector<std::uint8_t>> EncodePngImpl(const Raster& raster);
std::optional<std::vector<std::uint8_t>> EncodeTiffImpl(const Raster& raster);
std::optional<Raster> DecodePngImpl(const std::vector<std::uint8_t>& png);
std::optional<Raster> DecodeTiffImpl(const std::vector<std::uint8_t>& tiff);

#ifndef _WIN32
// DecodeTiffImpl's two ways with libtiff. Straight: an 8-bit RGBA TIFF of
// one plane, unassociated alpha, top-left, in strips (what the simulated
// hosts write), read strip by strip into the raster, several times faster
// than libtiff's RGBA reading and giving what it gives; nothing for any
// other TIFF. Through RGBA: libtiff's RGBA reading, for every TIFF it reads.
std::optional<Raster> DecodeStraightTiff(const std::vector<std::uint8_t>& tiff);
std::optional<Raster> DecodeTiffThroughRgba(const std::vector<std::uint8_t>& tiff);
#endif

}  // namespace simhost::detail
