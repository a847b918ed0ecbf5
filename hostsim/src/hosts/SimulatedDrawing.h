#pragma once
// What both simulated hosts' current view shows when it is exported: the
// simulated plan view, or, for size measurements, incompressible noise. Both
// hosts picture the same drawing, so the page gets the same PNG bytes from
// either host for the same setting.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simhost/ViewPicture.h"

namespace hostsim {

struct DrawingSetting {
    int width = 640;
    int height = 400;
    bool noise = false;  // random opaque pixels: a PNG of about 3.5 bytes per pixel
    // Archicad's conversion may answer the unchanged view's TIFF with the PNG
    // it made of it before (--picture-cache, for benchmarks); off, it
    // converts every picture it is handed.
    bool pictureCache = false;
    // Every export pictures the view anew and differently (a user moving the
    // camera between previews), at the same size (--view-changing).
    bool changing = false;
};

// RGBA rows, top first.
std::vector<std::uint8_t> DrawView(const DrawingSetting& setting);

// The session's view. Unchanging, each host's encoding of it is made on its
// first export and kept (in a file of its own,
// not in the session's heap); changing, each export is another picture made from
// that first encoding.
std::shared_ptr<simhost::ViewPicture> SessionView(const DrawingSetting& setting);

// "640x400" -> width and height; nothing when malformed.
std::optional<DrawingSetting> ParseViewSize(const std::string& text);

}  // namespace hostsim
