// The simulated Archicad's conversion, which converts every picture it is
// handed, the picture cache a benchmark may ask for (the PNG made of the
// saved view's TIFF, given again for exactly that TIFF's bytes only), and the
// conversion of a changing view, which resumes the PNG it made last.

#include <gtest/gtest.h>

#include "acsim/Pictures.h"
#include "simhost/ImageCodec.h"
#include "simhost/ViewPicture.h"

namespace {

using acsim::PictureBytes;

TEST(Pictures, EveryTiffIsConvertedAsItIs) {
    const PictureBytes drawing = acsim::DrawDefaultPicture(40, 30);
    const auto tiff = acsim::TiffOfDrawing(drawing, 40, 30);
    ASSERT_TRUE(tiff);
    EXPECT_EQ(*tiff, simhost::EncodeTiff({40, 30, drawing}).value());
    const auto png = acsim::PngOfTiff(tiff->data(), tiff->size());
    ASSERT_TRUE(png);
    EXPECT_EQ(simhost::DecodePng(*png).value(), (simhost::Raster{40, 30, drawing}));
}

TEST(Pictures, TheCacheGivesItsPngForExactlyTheSavedTiff) {
    const PictureBytes drawing = acsim::DrawDefaultPicture(40, 30);
    const auto tiff = acsim::TiffOfDrawing(drawing, 40, 30);
    ASSERT_TRUE(tiff);
    // A stand-in PNG, so that an answer shows where it came from.
    const auto kept = std::make_shared<const PictureBytes>(PictureBytes{1, 2, 3});
    const PictureBytes sameTiff = *tiff;  // equal bytes elsewhere in memory

    acsim::PictureCache cache;
    EXPECT_FALSE(cache.Find(sameTiff.data(), sameTiff.size())) << "nothing saved";
    cache.Saved(tiff);
    EXPECT_FALSE(cache.Find(sameTiff.data(), sameTiff.size())) << "saved, never converted";
    cache.Converted(sameTiff.data(), sameTiff.size(), kept);
    const auto answer = [&](const PictureBytes& bytes) {
        const auto png = cache.Find(bytes.data(), bytes.size());
        return png ? *png : PictureBytes{};
    };
    EXPECT_EQ(answer(sameTiff), *kept);

    // One pixel's red, or a TIFF cut short, is another picture: not the cache's.
    PictureBytes changedDrawing = drawing;
    changedDrawing[4 * 617] ^= 1;
    const PictureBytes changed = *acsim::TiffOfDrawing(changedDrawing, 40, 30);
    ASSERT_EQ(changed.size(), tiff->size());
    EXPECT_FALSE(cache.Find(changed.data(), changed.size()));
    EXPECT_FALSE(cache.Find(sameTiff.data(), sameTiff.size() - 1));
    EXPECT_FALSE(cache.Find(nullptr, 0));
    // Nor is its PNG kept in place of the saved view's.
    cache.Converted(changed.data(), changed.size(), std::make_shared<const PictureBytes>(PictureBytes{9}));
    EXPECT_EQ(answer(sameTiff), *kept);

    // The same TIFF saved again, as the same bytes or equal ones elsewhere
    // (the unchanged view's export), keeps its PNG; another TIFF forgets it.
    cache.Saved(tiff);
    EXPECT_EQ(answer(sameTiff), *kept);
    cache.Saved(std::make_shared<const PictureBytes>(sameTiff));
    EXPECT_EQ(answer(sameTiff), *kept);
    cache.Saved(std::make_shared<const PictureBytes>(changed));
    EXPECT_FALSE(cache.Find(sameTiff.data(), sameTiff.size()));
    cache.Saved(tiff);
    EXPECT_FALSE(cache.Find(sameTiff.data(), sameTiff.size())) << "forgotten, not kept aside";
    cache.Saved(nullptr);
    EXPECT_FALSE(cache.Find(sameTiff.data(), sameTiff.size()));
}

TEST(Pictures, RefusesWhatItCannotEncode) {
    EXPECT_FALSE(acsim::TiffOfDrawing(PictureBytes(7), 2, 2));
    const PictureBytes notTiff = {'I', 'I', 42, 0, 1, 2, 3};
    EXPECT_FALSE(acsim::PngOfTiff(notTiff.data(), notTiff.size()));
    EXPECT_FALSE(acsim::PngOfTiff(nullptr, 0));
}

// Each answer is the PNG of exactly the TIFF handed over; on Linux, after
// the first, by encoding the rows from the first that changed. A TIFF of
// another size is converted in full and is the one the next resumes.
TEST(Pictures, AChangingViewsConversionResumesItsLastPng) {
    auto changingView = [](int width, int height) {
        simhost::Raster raster{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
        for (std::size_t i = 0; i < raster.rgba.size(); ++i)
            raster.rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 2654435761u >> 13);
        return simhost::ViewPicture([raster] { return raster; }, simhost::ViewPicture::Keep::kChanging);
    };
    simhost::ViewPicture view = changingView(120, 90), other = changingView(64, 48);
    acsim::ResumingConversion conversion;
    struct Step {
        simhost::ViewPicture* view;
        bool resumed;
    };
    for (const Step& step : {Step{&view, false}, Step{&view, true}, Step{&view, true}, Step{&other, false},
                             Step{&other, true}}) {
        const auto tiff = step.view->Encoded(simhost::PictureFormat::kTiff);
        ASSERT_TRUE(tiff);
        const acsim::ResumingConversion::Converted converted = conversion.Convert(tiff->data(), tiff->size());
        ASSERT_TRUE(converted.png);
        const auto pixels = simhost::DecodePng(*converted.png);
        ASSERT_TRUE(pixels);
        EXPECT_TRUE(*pixels == simhost::DecodeTiff(*tiff).value()) << "the PNG shows another picture than the TIFF";
#ifdef _WIN32
        EXPECT_FALSE(converted.resumedAtRow);
#else
        EXPECT_EQ(converted.resumedAtRow.has_value(), step.resumed);
        // The changing view changes its last samples: its last row.
        if (step.resumed) EXPECT_EQ(*converted.resumedAtRow, pixels->height - 1);
#endif
    }
    const PictureBytes notTiff = {'I', 'I', 42, 0, 1, 2, 3};
    EXPECT_FALSE(conversion.Convert(notTiff.data(), notTiff.size()).png);
    EXPECT_FALSE(conversion.Convert(nullptr, 0).png);
}

}  // namespace
