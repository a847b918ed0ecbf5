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

namespace hostsim {

struct DrawingSetting {
    int width = 640;
    int height = 400;
    bool noise = false;  // random opaque pixels: a PNG of about 3.5 bytes per pixel
};

// RGBA rows, top first.
std::vector<std::uint8_t> DrawView(const DrawingSetting& setting);

using PictureBytes = std::vector<std::uint8_t>;

// The view of one session, drawn and encoded once, when it is first
// exported: it does not change while the session runs, and a host does not
// encode an unchanged view anew for every export. The PNG is the drawing's
// TIFF through the TIFF-to-PNG conversion Archicad's export takes, so both
// hosts' previews agree. Only the encodings the host needs are kept, and the
// drawing is not: held for the whole session, each is a preview's size.
class ViewPictures {
public:
    enum class Keep { kPng, kTiffAndPng };
    ViewPictures(const DrawingSetting& setting, Keep keep) : setting_(setting), keep_(keep) {}

    // The TIFF of DrawView (null unless kept, or when it cannot be encoded)
    // and that TIFF's PNG (null when it cannot be encoded).
    struct Encodings {
        std::shared_ptr<const PictureBytes> tiff;
        std::shared_ptr<const PictureBytes> png;
    };
    const Encodings& Get();

private:
    DrawingSetting setting_;
    Keep keep_;
    std::optional<Encodings> encodings_;
};

// "640x400" -> width and height; nothing when malformed.
std::optional<DrawingSetting> ParseViewSize(const std::string& text);

}  // namespace hostsim
