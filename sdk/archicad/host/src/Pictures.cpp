/*
 * Turns drawings into TIFF and TIFF into PNG, with null for what the codecs refuse, and spares
 * repeated work in two separate ways. The cache works in order: Saved sets the TIFF, Converted
 * attaches a PNG to it, and only then can Find answer. The resuming conversion instead compares
 * decoded pixels with the picture it keeps from an earlier call.
 */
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

std::shared_ptr<const PictureBytes> PngOfTiff(const std::uint8_t* tiff, std::size_t size) {
    if (tiff == nullptr) return nullptr;
    auto png = simhost::TiffToPng(PictureBytes(tiff, tiff + size));
    if (!png) return nullptr;
    return std::make_shared<const PictureBytes>(std::move(*png));
}

void PictureCache::Saved(const std::shared_ptr<const PictureBytes>& tiff) {
    if (!tiff) {
        tiff_.reset();
        png_.reset();
        return;
    }
    // The unchanged view saves equal bytes, elsewhere in memory each time.
    if (tiff_ && tiff_->Equals(tiff->data(), tiff->size())) return;
    // The PNG goes first, so it can never be paired with a TIFF it was not made from.
    png_.reset();
    tiff_ = std::make_shared<const simhost::SpilledBytes>(*tiff);
}

// A null pointer is compared only with size 0, so no bytes are read through it.
bool PictureCache::IsSaved(const std::uint8_t* tiff, std::size_t size) const {
    return tiff_ != nullptr && (tiff != nullptr || size == 0) && tiff_->Equals(tiff, size);
}

// Without a PNG the answer is null at once, and the TIFF bytes are not compared.
std::shared_ptr<const PictureBytes> PictureCache::Find(const std::uint8_t* tiff, std::size_t size) const {
    return png_ && IsSaved(tiff, size) ? png_->Read() : nullptr;
}

void PictureCache::Converted(const std::uint8_t* tiff, std::size_t size, std::shared_ptr<const PictureBytes> png) {
    if (png && IsSaved(tiff, size)) png_ = std::make_shared<const simhost::SpilledBytes>(*png);
}

ResumingConversion::Converted ResumingConversion::Convert(const std::uint8_t* tiff, std::size_t size) {
    Converted converted;
#ifdef _WIN32
    converted.png = PngOfTiff(tiff, size);
#else
    if (tiff == nullptr) return converted;
    std::optional<simhost::Raster> raster = simhost::DecodeTiff(PictureBytes(tiff, tiff + size));
    if (!raster) {
        // After an unreadable TIFF the next picture is encoded whole.
        last_.reset();
        return converted;
    }
    if (last_) {
        if (std::optional<simhost::ResumablePng::Resumed> resumed = last_->Resume(*raster)) {
            converted.resumedAtRow = resumed->firstRow;
            converted.png = std::make_shared<const PictureBytes>(std::move(resumed->png));
            return converted;
        }
    }
    std::optional<PictureBytes> png = simhost::EncodePng(*raster);
    if (!png) {
        last_.reset();
        return converted;
    }
    // The next picture resumes this one, not an older one.
    last_ = simhost::ResumablePng::Of(*raster, *png);
    // The move comes last because the line above still needs the PNG's bytes.
    converted.png = std::make_shared<const PictureBytes>(std::move(*png));
#endif
    return converted;
}

}  // namespace acsim
