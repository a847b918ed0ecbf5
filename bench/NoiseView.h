#pragma once
// A simulated view whose PNG is about `megabytes` long: random opaque pixels
// compress to nothing, about 3.5 PNG bytes per pixel.

#include <cmath>

#include "hosts/SimulatedDrawing.h"

namespace tavro::bench {

inline hostsim::DrawingSetting NoiseView(int megabytes) {
    const int side = static_cast<int>(std::sqrt(megabytes * 1024.0 * 1024.0 / 3.5));
    hostsim::DrawingSetting setting;
    setting.width = side;
    setting.height = side;
    setting.noise = true;
    return setting;
}

}  // namespace tavro::bench
