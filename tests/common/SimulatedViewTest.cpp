// The drawing behind the simulated view exports.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "simhost/SimulatedView.h"

namespace {

using simhost::DrawSimulatedView;
using simhost::Raster;
using simhost::ViewKind;

// Alpha is part of the key, so two pixels count as one colour only if all four channels agree.
std::set<std::tuple<int, int, int, int>> ColoursOf(const Raster& raster) {
    std::set<std::tuple<int, int, int, int>> colours;
    for (std::size_t i = 0; i + 3 < raster.rgba.size(); i += 4)
        colours.emplace(raster.rgba[i], raster.rgba[i + 1], raster.rgba[i + 2], raster.rgba[i + 3]);
    return colours;
}

// Looks at each fourth byte from the first alpha on. A raster without pixels passes too, so
// callers have to check the size separately.
bool Opaque(const Raster& raster) {
    for (std::size_t i = 3; i < raster.rgba.size(); i += 4)
        if (raster.rgba[i] != 255) return false;
    return true;
}

TEST(SimulatedView, EverySizeIsAnOpaqueRasterOfThatSizeAndTheSameEachTime) {
    // The one-pixel sides are the smallest allowed, where scaling a drawing by its width or height
    // is most likely to go wrong.
    const struct {
        int width, height;
    } sizes[] = {{64, 48}, {1, 1}, {1, 300}, {300, 1}, {7, 5}, {1024, 768}};
    for (const ViewKind kind : {ViewKind::kPlan, ViewKind::kPerspective}) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " kind " << int(kind));
            const Raster raster = DrawSimulatedView(size.width, size.height, kind);
            EXPECT_EQ(raster.width, size.width);
            EXPECT_EQ(raster.height, size.height);
            EXPECT_TRUE(raster.Valid());
            EXPECT_TRUE(Opaque(raster));
            // A second drawing with the same arguments must match byte for byte, which rules out
            // randomness or state carried between calls.
            EXPECT_TRUE(raster == DrawSimulatedView(size.width, size.height, kind));
        }
    }
}

TEST(SimulatedView, ShowsADrawingNotAPlainFillAndTheKindsDiffer) {
    const Raster plan = DrawSimulatedView(64, 48, ViewKind::kPlan);
    const Raster perspective = DrawSimulatedView(64, 48, ViewKind::kPerspective);
    // A lower bound, not an exact count, so details of the drawing can change without breaking the
    // test, while a plain fill, with one colour, fails.
    EXPECT_GE(ColoursOf(plan).size(), 5u);
    EXPECT_GE(ColoursOf(perspective).size(), 20u) << "sky and ground are shaded";
    EXPECT_FALSE(plan == perspective);
    EXPECT_TRUE(plan == DrawSimulatedView(64, 48)) << "the plan is the default";
}

TEST(SimulatedView, NoSideBelowOnePixel) {
    // One bad side empties the whole raster: 10 by 0 must give 0 by 0, not a width of 10 without
    // pixels. The encoders refuse such an empty raster.
    const struct {
        int width, height;
    } sizes[] = {{0, 10}, {10, 0}, {0, 0}, {-1, 5}, {5, -1}};
    for (const auto& size : sizes) {
        const Raster raster = DrawSimulatedView(size.width, size.height);
        EXPECT_EQ(raster.width, 0) << size.width << "x" << size.height;
        EXPECT_EQ(raster.height, 0) << size.width << "x" << size.height;
        EXPECT_TRUE(raster.rgba.empty()) << size.width << "x" << size.height;
    }
}

}  // namespace
