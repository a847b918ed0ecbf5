/*
 * Draws a fixed scene, a floor plan or a house in perspective, into an RGBA raster of the size
 * asked for. DrawSimulatedView allocates the raster and lends it to a Painter, through which the
 * scene functions draw. Shapes are painted back to front, each covering what lies under it, so the
 * order of the calls is part of the picture. Every write ends in Pixel, which cuts off whatever
 * falls outside.
 */
#include "simhost/SimulatedView.h"

#include <algorithm>
#include <cmath>

namespace simhost {
namespace {

struct Color {
    std::uint8_t r, g, b;
};

// Shapes in fractions of the picture, so that every size shows the same scene.
class Painter {
public:
    explicit Painter(Raster& raster) : raster_(raster) {}

    void Pixel(int x, int y, Color color) {
        if (x < 0 || y < 0 || x >= raster_.width || y >= raster_.height) return;
        // Rows lie one after another, four bytes a pixel: in a picture 64 wide, pixel (2, 1)
        // starts at byte (64 + 2) * 4 = 264. The cast comes first so that the product is computed
        // in size_t.
        std::uint8_t* pixel = &raster_.rgba[(static_cast<std::size_t>(y) * raster_.width + x) * 4];
        pixel[0] = color.r;
        pixel[1] = color.g;
        pixel[2] = color.b;
        pixel[3] = 255;
    }

    // Pixel columns/rows [x0, x1) x [y0, y1) of the fractions; at least one pixel each way.
    void Rect(double left, double top, double right, double bottom, Color color) {
        const int x0 = X(left), y0 = Y(top);
        // The one-pixel minimum lets a caller pass equal edges to draw a thin line, as the plan's
        // grid does, and keeps thin walls visible in small pictures.
        const int x1 = std::max(x0 + 1, X(right)), y1 = std::max(y0 + 1, Y(bottom));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Pixel(x, y, color);
    }

    // A convex quadrilateral, corners in order; pixels whose centre lies inside.
    void Quad(const double (&corners)[4][2], Color color) {
        double px[4], py[4];
        for (int i = 0; i < 4; ++i) {
            px[i] = corners[i][0] * raster_.width;
            py[i] = corners[i][1] * raster_.height;
        }
        const int x0 = static_cast<int>(std::floor(*std::min_element(px, px + 4)));
        const int x1 = static_cast<int>(std::ceil(*std::max_element(px, px + 4)));
        const int y0 = static_cast<int>(std::floor(*std::min_element(py, py + 4)));
        const int y1 = static_cast<int>(std::ceil(*std::max_element(py, py + 4)));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                bool positive = false, negative = false;
                for (int i = 0; i < 4; ++i) {
                    const int j = (i + 1) % 4;
                    // The cross product of the edge and the line from its start to the pixel
                    // centre; its sign tells on which side of the edge the centre lies.
                    const double side = (px[j] - px[i]) * (cy - py[i]) - (py[j] - py[i]) * (cx - px[i]);
                    positive |= side > 0;
                    negative |= side < 0;
                }
                // Inside means no two edges disagree, so the corners may run either way round. A
                // centre exactly on an edge gives 0, sets neither flag and counts as inside.
                if (!(positive && negative)) Pixel(x, y, color);
            }
        }
    }

    int Width() const { return raster_.width; }
    int Height() const { return raster_.height; }

private:
    int X(double fraction) const { return static_cast<int>(std::lround(fraction * raster_.width)); }
    int Y(double fraction) const { return static_cast<int>(std::lround(fraction * raster_.height)); }

    Raster& raster_;
};

Color Mix(Color from, Color to, double share) {
    auto channel = [share](std::uint8_t a, std::uint8_t b) {
        // b - a is computed as int and may be negative, so a channel can fall as well as rise. The
        // share must stay within 0 to 1 for the result to fit a byte; 110 to 220 at 0.5 gives 165.
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * share));
    };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)};
}

void DrawPlan(Painter& paint) {
    constexpr Color paper{250, 250, 248}, grid{214, 226, 240}, wall{40, 44, 52}, table{176, 124, 78},
        bed{120, 170, 120}, chair{45, 91, 215};
    paint.Rect(0, 0, 1, 1, paper);
    for (int i = 1; i < 10; ++i) {
        paint.Rect(i / 10.0, 0, i / 10.0, 1, grid);
        paint.Rect(0, i / 10.0, 1, i / 10.0, grid);
    }
    // Outer walls, then the inner walls with their door openings.
    constexpr double m = 0.08, t = 0.025;
    // At 64 by 48 the left wall covers columns 5 and 6 (5.12 and 6.72 rounded to 5 and 7), the top
    // wall only row 4.
    paint.Rect(m, m, 1 - m, m + t, wall);
    paint.Rect(m, 1 - m - t, 1 - m, 1 - m, wall);
    paint.Rect(m, m, m + t, 1 - m, wall);
    paint.Rect(1 - m - t, m, 1 - m, 1 - m, wall);
    paint.Rect(0.5, m, 0.5 + t, 0.4, wall);
    // The gap from 0.4 to 0.6 is split by the wall at 0.5, which leaves one opening into each room
    // on the right.
    paint.Rect(0.5, 0.6, 0.5 + t, 1 - m, wall);
    paint.Rect(0.5, 0.5, 1 - m, 0.5 + t, wall);
    // A table with three chairs in the living room, a bed next door.
    paint.Rect(0.2, 0.35, 0.37, 0.55, table);
    for (int i = 0; i < 3; ++i) paint.Rect(0.21 + i * 0.06, 0.28, 0.25 + i * 0.06, 0.32, chair);
    paint.Rect(0.66, 0.18, 0.82, 0.4, bed);
}

void DrawPerspective(Painter& paint) {
    constexpr Color skyHigh{110, 160, 225}, skyLow{220, 232, 245}, grassNear{70, 110, 60}, grassFar{140, 170, 110},
        front{226, 214, 190}, side{172, 160, 142}, roof{150, 70, 60}, window{60, 80, 110}, door{95, 65, 45};
    constexpr double horizon = 0.55;
    // Sky and ground shade towards the horizon, one row at a time.
    for (int y = 0; y < paint.Height(); ++y) {
        const double v = (y + 0.5) / paint.Height();
        // Both shares stay between 0 and 1 because v is below 1. At 48 rows, row 25 (v = 0.531) is
        // the last of the sky and row 26 (v = 0.552) the first of the ground.
        const Color color = v < horizon ? Mix(skyHigh, skyLow, v / horizon)
                                        : Mix(grassFar, grassNear, (v - horizon) / (1 - horizon));
        for (int x = 0; x < paint.Width(); ++x) paint.Pixel(x, y, color);
    }
    // A house seen from its front left corner: the side wall runs to the
    // vanishing point on the right.
    paint.Quad({{0.2, 0.38}, {0.52, 0.38}, {0.52, 0.8}, {0.2, 0.8}}, front);
    paint.Quad({{0.52, 0.38}, {0.8, 0.44}, {0.8, 0.7}, {0.52, 0.8}}, side);
    paint.Quad({{0.16, 0.4}, {0.36, 0.2}, {0.74, 0.26}, {0.56, 0.4}}, roof);
    // The repeated corner makes a triangle: its edge of no length gives 0 for every pixel and so
    // rules none out. It must follow the roof, which it partly covers.
    paint.Quad({{0.52, 0.38}, {0.74, 0.26}, {0.8, 0.44}, {0.8, 0.44}}, side);  // the gable
    for (int i = 0; i < 2; ++i) paint.Rect(0.25 + i * 0.15, 0.46, 0.32 + i * 0.15, 0.56, window);
    paint.Rect(0.33, 0.62, 0.4, 0.8, door);
    paint.Quad({{0.6, 0.5}, {0.7, 0.52}, {0.7, 0.6}, {0.6, 0.6}}, window);
}

}  // namespace

Raster DrawSimulatedView(int width, int height, ViewKind kind) {
    Raster raster;
    if (width < 1 || height < 1) return raster;
    raster.width = width;
    raster.height = height;
    // Both scenes paint every pixel, so this fill does not show in the result.
    raster.rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    Painter paint(raster);
    if (kind == ViewKind::kPerspective) DrawPerspective(paint);
    else DrawPlan(paint);
    return raster;
}

}  // namespace simhost
