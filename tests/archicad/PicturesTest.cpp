// The simulated Archicad's conversion: a saved view's own PNG for exactly its
// TIFF's bytes, and whatever differs in one byte converted anew.

#include <gtest/gtest.h>

#include "acsim/Pictures.h"
#include "simhost/ImageCodec.h"

namespace {

using acsim::PictureBytes;

TEST(Pictures, ASavedViewsPngIsGivenForExactlyItsTiff) {
    const PictureBytes drawing = acsim::DrawDefaultPicture(40, 30);
    const auto tiff = acsim::TiffOfDrawing(drawing, 40, 30);
    ASSERT_TRUE(tiff);
    EXPECT_EQ(*tiff, simhost::EncodeTiff({40, 30, drawing}).value());
    // A stand-in PNG, so that the answer shows where it came from.
    const acsim::EncodedView saved{tiff, std::make_shared<const PictureBytes>(PictureBytes{1, 2, 3})};

    const PictureBytes sameTiff = *tiff;  // equal bytes elsewhere in memory
    EXPECT_EQ(acsim::PngOfTiff(saved, sameTiff.data(), sameTiff.size()), saved.png);

    // One pixel's red, or a TIFF cut short, is another picture: converted as it is.
    PictureBytes changedDrawing = drawing;
    changedDrawing[4 * 617] ^= 1;
    const PictureBytes changed = *acsim::TiffOfDrawing(changedDrawing, 40, 30);
    ASSERT_EQ(changed.size(), tiff->size());
    const auto changedPng = acsim::PngOfTiff(saved, changed.data(), changed.size());
    ASSERT_TRUE(changedPng);
    EXPECT_EQ(*changedPng, simhost::TiffToPng(changed).value());
    EXPECT_FALSE(acsim::PngOfTiff(saved, sameTiff.data(), sameTiff.size() - 1));

    // Nothing saved: every TIFF is converted.
    const auto png = acsim::PngOfTiff({}, sameTiff.data(), sameTiff.size());
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, simhost::TiffToPng(*tiff).value());
}

TEST(Pictures, RefusesWhatItCannotEncode) {
    EXPECT_FALSE(acsim::TiffOfDrawing(PictureBytes(7), 2, 2));
    const PictureBytes notTiff = {'I', 'I', 42, 0, 1, 2, 3};
    EXPECT_FALSE(acsim::PngOfTiff({}, notTiff.data(), notTiff.size()));
    EXPECT_FALSE(acsim::PngOfTiff({}, nullptr, 0));
}

}  // namespace
