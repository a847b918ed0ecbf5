#include "acsim/Pictures.h"

#include <cstring>

#include "simhost/ImageCodec.h"
#include "simhost/SimulatedView.h"

namespace acsim {

PictureBytes DrawDefaultPicture(int width, int height) {
    return simhost::DrawSimulatedView(width, height, simhost::ViewKind::kPlan).rgba;
}

std::shared_ptr<const PictureBytes> TiffOfDrawing(const PictureBytes& rgba, int width, int height) {
    auto tiff = simhost::EncodeTiff({width, height, rgba});
    if (!tiff) return nullptr;
    return std::make_shared<const PictureBytes>(std::move(*tiff));
}

std::shared_ptr<const PictureBytes> PngOfTiff(const EncodedView& saved, const std::uint8_t* tiff, std::size_t size) {
    const PictureBytes* known = saved.tiff.get();
    const bool same = known != nullptr && known->size() == size && (size == 0 || std::memcmp(known->data(), tiff, size) == 0);
    if (same && saved.png) return saved.png;
    if (tiff == nullptr) return nullptr;
    auto png = simhost::TiffToPng(PictureBytes(tiff, tiff + size));
    if (!png) return nullptr;
    return std::make_shared<const PictureBytes>(std::move(*png));
}

}  // namespace acsim
