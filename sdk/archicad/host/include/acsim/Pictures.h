#pragma once
// The real picture work behind 'SAVE' and 'CMPI': a TIFF of a drawing, and
// TIFF to PNG, through the shared image codecs (simhost/ImageCodec.h).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace acsim {

// The default drawing: the simulated plan view (RGBA rows, top first).
std::vector<std::uint8_t> DrawDefaultPicture(int width, int height);

// False when the pixels do not fit the size or the file cannot be written.
bool WriteTiff(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int width, int height);

// PNG bytes of a TIFF held in memory; nothing when it is no readable TIFF.
std::optional<std::vector<std::uint8_t>> ConvertTiffToPng(const std::vector<std::uint8_t>& tiff);

}  // namespace acsim
