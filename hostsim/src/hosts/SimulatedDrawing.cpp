/*
 * Makes the pixels of the simulated view from a drawing setting, plan view or noise, and hands the
 * picture a callback that draws them. The size parser fills only width and height of such a
 * setting.
 */
#include "hosts/SimulatedDrawing.h"

#include <cstdio>
#include <random>

#include "simhost/SimulatedView.h"

namespace hostsim {

std::vector<std::uint8_t> DrawView(const DrawingSetting& setting) {
    if (!setting.noise) return simhost::DrawSimulatedView(setting.width, setting.height).rgba;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(setting.width) * setting.height * 4);
    std::mt19937 random(20251222);
    // Every fourth byte is alpha and stays 255; the fixed seed repeats the same noise each run.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random());
    return rgba;
}

std::shared_ptr<simhost::ViewPicture> SessionView(const DrawingSetting& setting) {
    return std::make_shared<simhost::ViewPicture>(
        [setting] { return simhost::Raster{setting.width, setting.height, DrawView(setting)}; },
        setting.changing ? simhost::ViewPicture::Keep::kChanging : simhost::ViewPicture::Keep::kInFiles);
}

std::optional<DrawingSetting> ParseViewSize(const std::string& text) {
    DrawingSetting setting;
    char rest = 0;
    // The %c catches leftovers: "640x400" converts two items, "640x400a" three.
    if (std::sscanf(text.c_str(), "%dx%d%c", &setting.width, &setting.height, &rest) != 2) return std::nullopt;
    if (setting.width < 1 || setting.height < 1 || setting.width > 20000 || setting.height > 20000) return std::nullopt;
    return setting;
}

}  // namespace hostsim
