// A PNG resumed from a row: its stream before the row taken over, the rows
// from it encoded anew, and still exactly the PNG of the raster it was given,
// with sound chunks, for the platform's decoder.

#include <gtest/gtest.h>

#include <algorithm>

#include "simhost/ResumablePng.h"
#include "simhost/SimulatedView.h"
#include "TestPictures.h"

namespace {

using simhost::Raster;
using simhost::ResumablePng;
using simhost::test::ChunkCrcsHold;
using simhost::test::Noise;

// The raster with the pixels from (row, column) on changed in their colour.
Raster ChangedFrom(Raster raster, int row, int column) {
    for (std::size_t i = (std::size_t(row) * raster.width + column) * 4; i < raster.rgba.size(); ++i)
        if (i % 4 != 3) raster.rgba[i] ^= 0x21;
    return raster;
}

std::size_t SharedPrefix(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

TEST(ResumablePng, AResumedPngIsThePngOfTheRasterItWasGiven) {
    const struct {
        const char* what;
        Raster raster;
        bool manyBlocks;  // a stream of many blocks, so that one near the end can be resumed
    } drawings[] = {
        {"noise", Noise(300, 200), true},  // incompressible: many short blocks
        {"plan view", simhost::DrawSimulatedView(320, 200), false},  // one block: resumed from the start
        {"one pixel", Noise(1, 1), false},
    };
    for (const auto& drawing : drawings) {
        const Raster& raster = drawing.raster;
        const auto png = simhost::EncodePng(raster);
        ASSERT_TRUE(png);
        const std::optional<ResumablePng> kept = ResumablePng::Of(raster, *png);
        ASSERT_TRUE(kept) << drawing.what;
        const int last = raster.height - 1;
        const struct {
            const char* what;
            Raster changed;
            int firstRow;
        } changes[] = {
            {"the last pixel", ChangedFrom(raster, last, raster.width - 1), last},
            {"the last row", ChangedFrom(raster, last, 0), last},
            {"the last rows from a row's middle", ChangedFrom(raster, raster.height * 3 / 4, raster.width / 2),
             raster.height * 3 / 4},
            {"every row", ChangedFrom(raster, 0, 0), 0},
            {"nothing", raster, raster.height},
        };
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(drawing.what) + ", " + change.what);
            const auto resumed = kept->Resume(change.changed);
            ASSERT_TRUE(resumed);
            EXPECT_EQ(resumed->firstRow, change.firstRow);
            EXPECT_TRUE(ChunkCrcsHold(resumed->png));
            const auto decoded = simhost::DecodePng(resumed->png);
            ASSERT_TRUE(decoded) << "the resumed PNG does not decode";
            EXPECT_TRUE(*decoded == change.changed) << "the resumed PNG shows other pixels";
        }
        // A change in the last row takes the stream over: the PNG begins as
        // the first one does up to near its end, where a block ends.
        const auto lastPixel = kept->Resume(ChangedFrom(raster, last, raster.width - 1));
        ASSERT_TRUE(lastPixel);
        if (drawing.manyBlocks) {
            EXPECT_GT(SharedPrefix(lastPixel->png, *png), png->size() * 9 / 10) << drawing.what;
        }
        // Resuming again starts from the kept picture, not from the last answer.
        EXPECT_EQ(kept->Resume(ChangedFrom(raster, last, raster.width - 1))->png, lastPixel->png);
    }
}

TEST(ResumablePng, WhatCannotBeResumedIsRefused) {
    const Raster raster = Noise(40, 30);
    const auto png = *simhost::EncodePng(raster);
    EXPECT_FALSE(ResumablePng::Of(Noise(40, 31), png)) << "a PNG of another size";
    EXPECT_FALSE(ResumablePng::Of(raster, *simhost::EncodeTiff(raster))) << "no PNG";
    EXPECT_FALSE(ResumablePng::Of(raster, std::vector<std::uint8_t>(png.begin(), png.end() - 30))) << "cut short";
    std::vector<std::uint8_t> spoiled = png;
    for (std::size_t i = 60; i < spoiled.size() - 20; ++i) spoiled[i] = static_cast<std::uint8_t>(i * 37);
    EXPECT_FALSE(ResumablePng::Of(raster, spoiled)) << "a spoiled stream";

    const std::optional<ResumablePng> kept = ResumablePng::Of(raster, png);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->Resume(Noise(41, 30))) << "another size";
    EXPECT_FALSE(kept->Resume(Raster{40, 30, {}})) << "no pixels";

    // Only a stream's last few MiB can be resumed: a change in the first
    // row of a large picture is the caller's to encode in full.
    const Raster large = Noise(1100, 1000);
    const std::optional<ResumablePng> largeKept = ResumablePng::Of(large, *simhost::EncodePng(large));
    ASSERT_TRUE(largeKept);
    EXPECT_FALSE(largeKept->Resume(ChangedFrom(large, 0, 0)));
    const auto lastRow = largeKept->Resume(ChangedFrom(large, 999, 0));
    ASSERT_TRUE(lastRow);
    EXPECT_TRUE(simhost::DecodePng(lastRow->png).value() == ChangedFrom(large, 999, 0));
}

}  // namespace
