// A view that changes at every export: each picture after the first is the
// first encoding with a few bytes changed, and still a valid picture of the
// same size that the platform's decoder reads, different from all before it.

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "simhost/ChangingPicture.h"
#include "simhost/SimulatedView.h"
#include "simhost/ViewPicture.h"
#include "TestPictures.h"

namespace {

using simhost::ChangingPicture;
using simhost::PictureBytes;
using simhost::PictureFormat;
using simhost::Raster;
using simhost::ViewPicture;
using simhost::test::ChunkCrcsHold;
using simhost::test::Noise;

std::optional<Raster> Decoded(PictureFormat format, const PictureBytes& bytes) {
    if (format == PictureFormat::kPng) return simhost::DecodePng(bytes);
    const auto png = simhost::TiffToPng(bytes);
    if (!png) return std::nullopt;
    return simhost::DecodePng(*png);
}


std::size_t DifferingPixels(const Raster& a, const Raster& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) count += std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0;
    return count;
}

TEST(ChangingPicture, EveryExportIsAnotherValidPictureOfTheSameSizeFromOneEncoding) {
    const struct {
        const char* what;
        Raster raster;
    } drawings[] = {
        // The plan view compresses into long matches; few literals stay free.
        {"plan view", simhost::DrawSimulatedView(320, 200)},
        {"noise", Noise(300, 200)},
        {"one pixel", Noise(1, 1)},
    };
    for (const auto& drawing : drawings) {
        for (const PictureFormat format : {PictureFormat::kPng, PictureFormat::kTiff}) {
            SCOPED_TRACE(std::string(drawing.what) + (format == PictureFormat::kPng ? " PNG" : " TIFF"));
            int draws = 0;
            ViewPicture picture([&] { ++draws; return drawing.raster; }, ViewPicture::Keep::kChanging);
            const auto first = picture.Encoded(format);
            ASSERT_TRUE(first);
            std::set<PictureBytes> seen = {*first};
            std::set<std::vector<std::uint8_t>> seenPixels = {drawing.raster.rgba};
            for (int i = 0; i < 12; ++i) {
                const auto next = picture.Encoded(format);
                ASSERT_TRUE(next);
                EXPECT_EQ(next->size(), first->size());
                EXPECT_TRUE(seen.insert(*next).second) << "picture " << i + 1 << " repeats an earlier one";
                if (format == PictureFormat::kPng) { EXPECT_TRUE(ChunkCrcsHold(*next)) << "picture " << i + 1; }
                const auto raster = Decoded(format, *next);
                ASSERT_TRUE(raster) << "picture " << i + 1 << " does not decode";
                EXPECT_EQ(raster->width, drawing.raster.width);
                EXPECT_EQ(raster->height, drawing.raster.height);
                const std::size_t changed = DifferingPixels(*raster, drawing.raster);
                // How many pixels differ depends on the rows' filters, which
                // carry a changed byte along its row and into the rows below.
                EXPECT_GE(changed, 1u);
                EXPECT_TRUE(seenPixels.insert(raster->rgba).second) << "picture " << i + 1 << " shows an earlier view";
            }
            EXPECT_EQ(draws, 1) << "the view was drawn and encoded again";
        }
    }
}

// Bad bytes are no template, whatever their state: the caller then encodes
// each view anew. Cut copies of real pictures reach every parser branch.
TEST(ChangingPicture, BadBytesAreNoTemplate) {
    const auto png = *simhost::EncodePng(Noise(40, 30));
    const auto tiff = *simhost::EncodeTiff(Noise(40, 30));
    EXPECT_FALSE(ChangingPicture::OfPng({}));
    EXPECT_FALSE(ChangingPicture::OfTiff({}));
    EXPECT_FALSE(ChangingPicture::OfPng(tiff));
    EXPECT_FALSE(ChangingPicture::OfTiff(png));
    for (std::size_t length = 0; length + 12 < png.size(); length += 7) {
        const PictureBytes cut(png.begin(), png.begin() + length);
        EXPECT_FALSE(ChangingPicture::OfPng(cut)) << "PNG cut at " << length;
    }
    for (std::size_t length = 0; length < 64; ++length) {
        const PictureBytes cut(tiff.begin(), tiff.begin() + std::min(length, tiff.size()));
        if (auto picture = ChangingPicture::OfTiff(cut)) { EXPECT_EQ(picture->Picture(1).value().size(), cut.size()); }
    }
    // Compressed stream bytes turned to garbage.
    PictureBytes spoiled = png;
    for (std::size_t i = 45; i < spoiled.size() - 20; ++i) spoiled[i] = static_cast<std::uint8_t>(i * 37);
    if (auto picture = ChangingPicture::OfPng(spoiled)) { EXPECT_EQ(picture->Picture(1).value().size(), spoiled.size()); }
}

}  // namespace
