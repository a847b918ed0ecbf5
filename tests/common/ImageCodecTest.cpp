// PNG and TIFF through the platform codecs: what goes in comes out, and
// anything that is not an image is refused rather than half read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "simhost/ImageCodec.h"
#include "simhost/SimulatedView.h"
#ifndef _WIN32
#include <random>

#include "../../sdk/common/src/ImageCodecImpl.h"
#endif

namespace {

using simhost::Raster;
using Bytes = std::vector<std::uint8_t>;

// Compared with the first eight bytes of encoded PNGs, and used alone as input that begins like a
// PNG but holds no picture.
const Bytes kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The count is clamped to what is there, so bytes shorter than asked come back whole: five bytes
// with a count of 8 give five, and the comparison with the signature fails instead of reading past
// the end.
Bytes Head(const Bytes& bytes, std::size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + std::min(count, bytes.size()));
}

// Straight alpha: the colour of a half-transparent pixel is kept as it is.
Raster Translucent() {
    // The first two pixels share a colour and differ only in alpha, 255 and 128. A codec that
    // stored premultiplied values would bring the second back as about 100, 50, 25.
    return {4, 1, {200, 100, 50, 255, 200, 100, 50, 128, 10, 250, 30, 200, 0, 0, 0, 0}};
}

struct Sample {
    const char* name;
    Raster raster;
};

// Opaque pictures only, because the TIFF round trip below demands exact equality and a codec may
// round colours under partial alpha.
std::vector<Sample> OpaqueSamples() {
    return {{"plan", simhost::DrawSimulatedView(64, 48)},
            {"perspective, many strips", simhost::DrawSimulatedView(300, 200, simhost::ViewKind::kPerspective)},
            {"one row", simhost::DrawSimulatedView(37, 1, simhost::ViewKind::kPerspective)},
            {"one pixel", {1, 1, {1, 2, 3, 255}}}};
}

TEST(ImageCodec, PngKeepsEveryPixelAndItsAlpha) {
    std::vector<Sample> samples = OpaqueSamples();
    // Added for PNG alone: here even the translucent pixels must come back exactly, with no
    // tolerance.
    samples.push_back({"translucent", Translucent()});
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        const auto png = simhost::EncodePng(sample.raster);
        ASSERT_TRUE(png);
        EXPECT_EQ(Head(*png, 8), kPngSignature);
        const auto decoded = simhost::DecodePng(*png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, sample.raster.width);
        EXPECT_EQ(decoded->height, sample.raster.height);
        // Compared inside EXPECT_TRUE, so a failure reports the sample's name and not the contents
        // of two pixel vectors.
        EXPECT_TRUE(decoded->rgba == sample.raster.rgba);
    }
}

TEST(ImageCodec, UncompressedTiffComesBackAsPngOfTheSamePixels) {
    for (const auto& sample : OpaqueSamples()) {
        SCOPED_TRACE(sample.name);
        const auto tiff = simhost::EncodeTiff(sample.raster);
        ASSERT_TRUE(tiff);
        const std::string order(tiff->begin(), tiff->begin() + 4);
        // Either byte order is accepted. The explicit length 4 is needed because each mark
        // contains a zero byte: without it the first string would end after "II*" and the second
        // after "MM".
        EXPECT_TRUE(order == std::string("II*\0", 4) || order == std::string("MM\0*", 4));
        // The 64x48 plan has 64 * 48 * 4 = 12288 bytes of pixels, so a file that stores them
        // unpacked must be larger than that once its header is added.
        EXPECT_GT(tiff->size(), sample.raster.rgba.size()) << "every pixel stored as it is";
        const auto png = simhost::TiffToPng(*tiff);
        ASSERT_TRUE(png);
        EXPECT_EQ(Head(*png, 8), kPngSignature);
        const auto decoded = simhost::DecodePng(*png);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(*decoded == sample.raster);
    }
}

TEST(ImageCodec, TiffToPngKeepsAlphaAndTheColoursOfVisiblePixels) {
    const Raster raster = Translucent();
    const auto tiff = simhost::EncodeTiff(raster);
    ASSERT_TRUE(tiff);
    const auto png = simhost::TiffToPng(*tiff);
    ASSERT_TRUE(png);
    const auto decoded = simhost::DecodePng(*png);
    ASSERT_TRUE(decoded);
    // Must stop the test on a mismatch, since the loop below indexes both rasters by the same
    // offsets.
    ASSERT_EQ(decoded->rgba.size(), raster.rgba.size());
    for (std::size_t pixel = 0; pixel < 4; ++pixel) {
        const std::size_t a = pixel * 4 + 3;
        // Alpha has to match exactly for each pixel, the fully transparent one included; only
        // colours get a tolerance.
        EXPECT_EQ(decoded->rgba[a], raster.rgba[a]) << "pixel " << pixel;
        // A codec may round through premultiplied values on the way.
        if (raster.rgba[a] < 128) continue;
        // Reached for alphas 255, 128 and 200. As an example of the rounding, 200 at alpha 128
        // premultiplies to 100 and comes back as 199, one off and within the limit of 2.
        for (std::size_t c = pixel * 4; c < a; ++c)
            EXPECT_LE(std::abs(decoded->rgba[c] - raster.rgba[c]), 2) << "pixel " << pixel << " channel " << c % 4;
    }
}

TEST(ImageCodec, RastersThatDoNotHoldTheirSizeAreNotEncoded) {
    // A 2x2 raster needs 16 bytes, so 15 and 17 miss by one on either side. For -1 by -1 the
    // product with 4 is 4, which matches the four bytes given, so only a check of the sign can
    // refuse it.
    const Sample invalid[] = {
        {"empty", {}},
        {"no width", {0, 2, Bytes(8, 255)}},
        {"negative size", {-1, -1, Bytes(4, 255)}},
        {"a byte short", {2, 2, Bytes(15, 255)}},
        {"a byte over", {2, 2, Bytes(17, 255)}},
    };
    for (const auto& sample : invalid) {
        EXPECT_FALSE(sample.raster.Valid()) << sample.name;
        EXPECT_FALSE(simhost::EncodePng(sample.raster)) << sample.name;
        EXPECT_FALSE(simhost::EncodeTiff(sample.raster)) << sample.name;
    }
}

TEST(ImageCodec, BytesThatAreNoImageOfTheKindAreRefused) {
    const Raster raster = simhost::DrawSimulatedView(64, 48);
    const Bytes png = simhost::EncodePng(raster).value();
    const Bytes tiff = simhost::EncodeTiff(raster).value();
    const std::string text = "not an image";
    // Both tables share this unnamed type. Each kind's good bytes appear in the other's table, so
    // a decoder that accepts whatever image it recognises fails here.
    const struct {
        const char* name;
        Bytes bytes;
    } notPng[] = {
        {"nothing", {}},
        {"text", Bytes(text.begin(), text.end())},
        {"signature only", kPngSignature},
        {"first half", Head(png, png.size() / 2)},
        {"a TIFF", tiff},
    },
      notTiff[] = {
          {"nothing", {}},
          {"text", Bytes(text.begin(), text.end())},
          {"header only", Head(tiff, 8)},
          {"first half", Head(tiff, tiff.size() / 2)},
          {"a PNG", png},
      };
    for (const auto& row : notPng) EXPECT_FALSE(simhost::DecodePng(row.bytes)) << row.name;
    for (const auto& row : notTiff) EXPECT_FALSE(simhost::TiffToPng(row.bytes)) << row.name;
}

#ifndef _WIN32
// The straight way reads the TIFFs the hosts write several times faster; it
// must give exactly the raster libtiff's RGBA reading gives, every alpha
// (premultiplied there and unpremultiplied after) included, over several
// strips and a last one that is short.
TEST(ImageCodec, StraightTiffReadingGivesWhatLibtiffsRgbaReadingGives) {
    // The fixed seed gives the same pixels in each run, so a mismatch can be repeated.
    std::mt19937 random(22);
    // The 16x16 picture has exactly 256 pixels, one for each alpha value set below.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{16, 16}, std::pair{301, 257}}) {
        // In the first 256 pixels alpha equals the pixel's index: byte 515 is the alpha of pixel
        // 128 and becomes 128. Other bytes, and alphas after that, are random.
        Raster raster{width, height, Bytes(static_cast<std::size_t>(width) * height * 4)};
        for (std::size_t i = 0; i < raster.rgba.size(); ++i)
            raster.rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 && i / 4 < 256 ? i / 4 : random());
        const std::optional<Bytes> tiff = simhost::EncodeTiff(raster);
        ASSERT_TRUE(tiff);
        const std::optional<Raster> straight = simhost::detail::DecodeStraightTiff(*tiff);
        const std::optional<Raster> throughRgba = simhost::detail::DecodeTiffThroughRgba(*tiff);
        // Without this check a file the straight way declines would go unnoticed, as the other way
        // could still read it.
        ASSERT_TRUE(straight) << width << "x" << height << ": not read the straight way";
        ASSERT_TRUE(throughRgba);
        EXPECT_EQ(straight->width, width);
        EXPECT_EQ(straight->height, height);
        EXPECT_TRUE(straight->rgba == throughRgba->rgba) << width << "x" << height;
    }
    // A strip cut short: nothing the straight way (the RGBA way decides).
    const std::optional<Bytes> tiff = simhost::EncodeTiff(Raster{64, 64, Bytes(64 * 64 * 4, 7)});
    ASSERT_TRUE(tiff);
    EXPECT_FALSE(simhost::detail::DecodeStraightTiff(Head(*tiff, tiff->size() / 2)));
}
#endif

}  // namespace
