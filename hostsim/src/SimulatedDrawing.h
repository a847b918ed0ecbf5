#pragma once
// What both simulated hosts' current view shows when it is exported: the
// simulated plan view, or, for size measurements, incompressible noise. Both
// hosts picture the same drawing, so the page gets the same PNG bytes from
// either host for the same setting.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct DrawingSetting {
    int width = 640;
    int height = 400;
    bool noise = false;  // random opaque pixels: a PNG of about 3.5 bytes per pixel
};

// RGBA rows, top first.
std::vector<std::uint8_t> DrawView(const DrawingSetting& setting);

// The PNG the Vectorworks view export writes: the drawing through the same
// TIFF-to-PNG conversion Archicad's export takes, so the bytes agree.
std::optional<std::vector<std::uint8_t>> MakeViewPng(const DrawingSetting& setting);

// The view of one session, drawn and encoded once: it does not change while
// the session runs, and a host does not encode an unchanged view anew for
// every export. The bytes are those of DrawView and MakeViewPng.
class ViewPictures {
public:
    explicit ViewPictures(const DrawingSetting& setting) : setting_(setting) {}

    // MakeViewPng of the setting; nothing when it cannot be encoded.
    const std::optional<std::vector<std::uint8_t>>& Png();
    // DrawView of the setting at that size; the setting's own size is drawn once.
    std::vector<std::uint8_t> Drawing(int width, int height);

private:
    DrawingSetting setting_;
    std::optional<std::optional<std::vector<std::uint8_t>>> png_;
    std::optional<std::vector<std::uint8_t>> drawing_;
};

// "640x400" -> width and height; nothing when malformed.
std::optional<DrawingSetting> ParseViewSize(const std::string& text);

}  // namespace hostsim
