#include "acsim/Pictures.h"

#include <fstream>

#include "simhost/ImageCodec.h"
#include "simhost/SimulatedView.h"

namespace acsim {

std::vector<std::uint8_t> DrawDefaultPicture(int width, int height) {
    return simhost::DrawSimulatedView(width, height, simhost::ViewKind::kPlan).rgba;
}

bool WriteTiff(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
    const auto tiff = simhost::EncodeTiff({width, height, rgba});
    if (!tiff) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(tiff->data()), static_cast<std::streamsize>(tiff->size()));
    return file.good();
}

std::optional<std::vector<std::uint8_t>> ConvertTiffToPng(const std::vector<std::uint8_t>& tiff) {
    return simhost::TiffToPng(tiff);
}

}  // namespace acsim
