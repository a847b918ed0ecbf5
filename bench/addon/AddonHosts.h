#pragma once
// One host's preview call, driven the way the host drives the real plug-in,
// with the host's own steps kept apart: its view is encoded before the call,
// its script hand-over takes the UTF-16 text without converting it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace addonbench {

struct CallOutcome {
    bool imageSent = false;         // the hand-over got a BaseImageChanged script
    std::size_t hostStringBytes = 0;  // the host string's bytes (UTF-16: two a unit)
};

class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    // getPreviewImage through the host's bridge.
    virtual CallOutcome Call() = 0;
    // The PNG the call read (the preview file on the drive).
    virtual std::vector<unsigned char> PreviewPng() const = 0;
    // The file the host's export writes before the add-on reads (Vectorworks
    // the PNG, Archicad the TIFF), in bytes.
    virtual std::size_t ExportBytes() const = 0;
    // The step from the image bytes to the host string, as the plug-in does
    // it (the same core writer into the stand-in's host string type).
    virtual std::size_t BuildHostString(const std::vector<unsigned char>& png) const = 0;
    virtual bool WritesTiff() const = 0;
};

// A noise view of about `megabytes` of PNG; `root` is an empty folder.
std::unique_ptr<PreviewHost> MakeVectorworks(const std::filesystem::path& root, int megabytes);
std::unique_ptr<PreviewHost> MakeArchicad(const std::filesystem::path& root, int megabytes);

}  // namespace addonbench
