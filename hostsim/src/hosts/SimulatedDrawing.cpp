#include "hosts/SimulatedDrawing.h"

#include <cstdio>
#include <random>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "simhost/ImageCodec.h"
#include "simhost/SimulatedView.h"

namespace hostsim {

std::vector<std::uint8_t> DrawView(const DrawingSetting& setting) {
    if (!setting.noise) return simhost::DrawSimulatedView(setting.width, setting.height).rgba;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(setting.width) * setting.height * 4);
    std::mt19937 random(20251222);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
    return rgba;
}

const ViewPictures::Encodings& ViewPictures::Get() {
    if (encodings_) return *encodings_;
    encodings_.emplace();
    if (auto tiff = simhost::EncodeTiff(simhost::Raster{setting_.width, setting_.height, DrawView(setting_)})) {
        if (auto png = simhost::TiffToPng(*tiff)) encodings_->png = std::make_shared<const PictureBytes>(std::move(*png));
        if (keep_ == Keep::kTiffAndPng) encodings_->tiff = std::make_shared<const PictureBytes>(std::move(*tiff));
    }
#ifdef __GLIBC__
    // The drawing and the encoders' working memory, as large as the view,
    // go back to the system instead of staying in the session's heap.
    malloc_trim(0);
#endif
    return *encodings_;
}

std::optional<DrawingSetting> ParseViewSize(const std::string& text) {
    DrawingSetting setting;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &setting.width, &setting.height, &rest) != 2) return std::nullopt;
    if (setting.width < 1 || setting.height < 1 || setting.width > 20000 || setting.height > 20000) return std::nullopt;
    return setting;
}

}  // namespace hostsim
