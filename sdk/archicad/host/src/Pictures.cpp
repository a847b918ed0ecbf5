#include "acsim/Pictures.h"

#include <cstring>
#include <cstdio>
#include <system_error>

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
    if (known != nullptr && saved.png && known->size() == size && (size == 0 || std::memcmp(known->data(), tiff, size) == 0))
        return saved.png;
    if (tiff == nullptr) return nullptr;
    auto png = simhost::TiffToPng(PictureBytes(tiff, tiff + size));
    if (!png) return nullptr;
    return std::make_shared<const PictureBytes>(std::move(*png));
}

bool WriteFileBytes(const std::filesystem::path& path, const PictureBytes& bytes) {
    // Written over the file's own pages, then cut to length: each export
    // replaces the last preview of about the same size, and giving its pages
    // up only to take as many new ones costs more than the writing itself.
    std::FILE* file = nullptr;
#ifdef _WIN32
    file = _wfopen(path.c_str(), L"r+b");
    if (file == nullptr) file = _wfopen(path.c_str(), L"wb");
#else
    file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr) file = std::fopen(path.c_str(), "wb");
#endif
    if (file == nullptr) return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) return false;
    std::error_code error;
    std::filesystem::resize_file(path, bytes.size(), error);
    return !error;
}

}  // namespace acsim
