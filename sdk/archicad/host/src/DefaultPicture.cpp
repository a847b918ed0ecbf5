#include "acsim/Pictures.h"

namespace acsim {

// A light background with a grid and a dark wall outline, like a floor plan.
std::vector<std::uint8_t> DrawDefaultPicture(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool wall = x == width / 8 || x == width - 1 - width / 8 || y == height / 8 ||
                              y == height - 1 - height / 8;
            const bool grid = x % 8 == 0 || y % 8 == 0;
            const std::uint8_t value = wall ? 40 : grid ? 200 : 245;
            pixel[0] = value;
            pixel[1] = value;
            pixel[2] = static_cast<std::uint8_t>(wall ? 90 : value);
            pixel[3] = 255;
        }
    }
    return rgba;
}

}  // namespace acsim
