#include "acsim/Pictures.h"

#include <cstring>
#include <fstream>

#include "simhost/ImageCodec.h"
#include "simhost/SimulatedView.h"

namespace acsim {

PictureBytes DrawDefaultPicture(int width, int height) {
    return simhost::DrawSimulatedView(width, height, simhost::ViewKind::kPlan).rgba;
}

std::shared_ptr<const PictureBytes> PictureEncoder::Tiff(const PictureBytes& rgba, int width, int height) {
    if (drawn_ && drawn_->width == width && drawn_->height == height && drawn_->rgba == rgba) return tiff_;
    auto tiff = simhost::EncodeTiff({width, height, rgba});
    if (!tiff) return nullptr;
    drawn_.reset();  // the old pixels go before the new copy arrives
    tiff_ = std::make_shared<const PictureBytes>(std::move(*tiff));
    drawn_ = Drawing{width, height, rgba};
    return tiff_;
}

namespace {

bool SameBytes(const std::shared_ptr<const PictureBytes>& kept, const std::uint8_t* bytes, std::size_t size) {
    return kept && kept->size() == size && (size == 0 || std::memcmp(kept->data(), bytes, size) == 0);
}

}  // namespace

std::shared_ptr<const PictureBytes> PictureEncoder::PngOfTiff(const std::uint8_t* tiff, std::size_t size) {
    if (SameBytes(converted_, tiff, size)) return png_;
    // Usually the TIFF is the one just saved: then its bytes are held once.
    auto source = SameBytes(tiff_, tiff, size) ? tiff_ : std::make_shared<const PictureBytes>(tiff, tiff + size);
    auto png = simhost::TiffToPng(*source);
    if (!png) return nullptr;
    converted_ = std::move(source);
    png_ = std::make_shared<const PictureBytes>(std::move(*png));
    return png_;
}

bool WriteFileBytes(const std::filesystem::path& path, const PictureBytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.good();
}

}  // namespace acsim
