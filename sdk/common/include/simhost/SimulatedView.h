#pragma once
// What the simulated hosts' views show when they are exported: a small
// drawing, the same pixels on every call and on both legs.

#include "simhost/ImageCodec.h"

namespace simhost {

enum class ViewKind {
    kPlan,         // a floor plan: grid, walls with door openings, furniture
    kPerspective,  // a building on open ground under the sky
};

// An opaque width x height drawing; an empty raster when a side is below 1.
Raster DrawSimulatedView(int width, int height, ViewKind kind = ViewKind::kPlan);

}  // namespace simhost
