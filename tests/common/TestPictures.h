#pragma once
// Pictures for the image tests: incompressible noise, and a PNG's chunk CRCs
// checked here rather than left to a decoder that may be lenient.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "simhost/ImageCodec.h"

namespace simhost::test {

inline Raster Noise(int width, int height) {
    Raster raster{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < raster.rgba.size(); ++i) {
        state = state * 1103515245u + 12345u;
        raster.rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(state >> 16);
    }
    return raster;
}

inline bool ChunkCrcsHold(const std::vector<std::uint8_t>& png) {
    auto crc = [](const std::uint8_t* data, std::size_t length) {
        std::uint32_t c = 0xffffffffu;
        for (std::size_t i = 0; i < length; ++i) {
            c ^= data[i];
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xffffffffu;
    };
    auto big32 = [&](std::size_t at) {
        return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 | std::uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    std::size_t at = 8;
    for (; at + 12 <= png.size(); at += 12 + big32(at)) {
        if (crc(&png[at + 4], 4 + big32(at)) != big32(at + 8 + big32(at))) return false;
    }
    return at == png.size();
}

}  // namespace simhost::test
