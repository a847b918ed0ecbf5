#pragma once
// The picture of a simulated host's current view: the one owner of the
// view's raster and of its encodings, for both hosts. A host's export asks
// it for the view in the host's format (Vectorworks a PNG, Archicad a TIFF)
// written to the export's file; what is drawn, what is encoded and what stays
// in memory afterwards is decided here and nowhere else.
//
// A view that does not change while the session runs is encoded once, on
// its first export, and that encoding is kept for the next ones (a host does
// not encode an unchanged view anew for every export). A view that may
// change keeps nothing: each export draws and encodes it afresh and gives
// its bytes up once the file is written. A view that does not change may
// also keep its encodings out of memory, each in a file of its own
// (SpilledBytes), as a host keeps a rendered view on disk: every export then
// copies that file's bytes and holds none of them afterwards. The raster
// itself is never kept: it is as large as the view, and only encodings are
// asked for again.
//
// A view that changes with every look (a user moving the camera between
// previews) is encoded once, as a template, and each ask after it gets the
// template with a few pixels changed (ChangingPicture): a different picture
// of the same size, made at the cost of a copy and not of an encoding.
//
// Converting a picture is not this type's work: a host's conversion converts
// the bytes it is handed, whatever view they came from.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "simhost/ChangingPicture.h"
#include "simhost/ImageCodec.h"
#include "simhost/SpilledBytes.h"

namespace simhost {

using PictureBytes = std::vector<std::uint8_t>;

enum class PictureFormat { kPng, kTiff };

class ViewPicture {
public:
    // The raster the view shows now; an invalid one cannot be pictured.
    using Drawing = std::function<Raster()>;
    enum class Keep {
        kEncodings,  // the view does not change: each encoding is made once and kept
        kNothing,    // every export draws and encodes anew, and holds nothing after it
        kInFiles,    // each encoding is made once and kept in a temporary file, not in memory
        kChanging,   // every ask is a new picture of the view, made from the first encoding
    };

    ViewPicture(Drawing drawing, Keep keep) : drawing_(std::move(drawing)), keep_(keep) {}

    // The view in that format; null when it cannot be drawn or encoded.
    // With Keep::kChanging each call is the next picture of the view.
    std::shared_ptr<const PictureBytes> Encoded(PictureFormat format);

    // Writes the view in that format to the file, cut to its length
    // (WriteExportedFile). The bytes written, null when the view cannot be
    // encoded or the file cannot be written. With Keep::kNothing and
    // Keep::kInFiles the caller holds the only reference to them.
    std::shared_ptr<const PictureBytes> Export(PictureFormat format, const std::filesystem::path& target);

private:
    Drawing drawing_;
    Keep keep_;
    // Kept encodings; an entry of null is a view that could not be encoded.
    std::map<PictureFormat, std::shared_ptr<const PictureBytes>> kept_;
    std::map<PictureFormat, std::shared_ptr<const SpilledBytes>> inFiles_;
    // Keep::kChanging: each format's template and how many pictures it gave.
    struct Changing {
        std::optional<ChangingPicture> picture;  // nothing: the encoding offered no byte to change
        std::uint64_t given = 0;
    };
    std::map<PictureFormat, Changing> changing_;
};

}  // namespace simhost
