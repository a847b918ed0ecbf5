// The simulated Archicad's picture encodings: an unchanged drawing is not
// encoded again, and whatever differs in one byte is.

#include <gtest/gtest.h>

#include "acsim/Pictures.h"
#include "simhost/ImageCodec.h"

namespace {

using acsim::PictureBytes;

TEST(PictureEncoder, KeepsTheLastEncodingsForTheSameBytesOnly) {
    acsim::PictureEncoder encoder;
    const PictureBytes drawing = acsim::DrawDefaultPicture(40, 30);
    const auto tiff = encoder.Tiff(drawing, 40, 30);
    ASSERT_TRUE(tiff);
    EXPECT_EQ(*tiff, simhost::EncodeTiff({40, 30, drawing}).value());
    EXPECT_EQ(encoder.Tiff(drawing, 40, 30), tiff) << "the same drawing was encoded again";

    const auto png = encoder.PngOfTiff(tiff->data(), tiff->size());
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, simhost::TiffToPng(*tiff).value());
    const PictureBytes sameTiff = *tiff;  // equal bytes elsewhere in memory
    EXPECT_EQ(encoder.PngOfTiff(sameTiff.data(), sameTiff.size()), png) << "the same TIFF was converted again";

    // One pixel's red and the same pixels at another size are other drawings.
    PictureBytes changed = drawing;
    changed[4 * 617] ^= 1;
    const auto changedTiff = encoder.Tiff(changed, 40, 30);
    ASSERT_TRUE(changedTiff);
    EXPECT_EQ(*changedTiff, simhost::EncodeTiff({40, 30, changed}).value());
    const auto changedPng = encoder.PngOfTiff(changedTiff->data(), changedTiff->size());
    ASSERT_TRUE(changedPng);
    EXPECT_EQ(*changedPng, simhost::TiffToPng(*changedTiff).value());
    const auto resized = encoder.Tiff(changed, 30, 40);
    ASSERT_TRUE(resized);
    EXPECT_EQ(*resized, simhost::EncodeTiff({30, 40, changed}).value());

    // A TIFF the encoder did not save is converted as it is.
    const PictureBytes other = simhost::EncodeTiff({40, 30, drawing}).value();
    const auto otherPng = encoder.PngOfTiff(other.data(), other.size());
    ASSERT_TRUE(otherPng);
    EXPECT_EQ(*otherPng, *png);
}

TEST(PictureEncoder, RefusesWhatItCannotEncode) {
    acsim::PictureEncoder encoder;
    EXPECT_FALSE(encoder.Tiff(PictureBytes(7), 2, 2));
    const PictureBytes notTiff = {'I', 'I', 42, 0, 1, 2, 3};
    EXPECT_FALSE(encoder.PngOfTiff(notTiff.data(), notTiff.size()));
    EXPECT_FALSE(encoder.PngOfTiff(nullptr, 0));
    // A refusal keeps nothing: a good drawing still encodes.
    const PictureBytes drawing = acsim::DrawDefaultPicture(4, 3);
    EXPECT_TRUE(encoder.Tiff(drawing, 4, 3));
}

}  // namespace
