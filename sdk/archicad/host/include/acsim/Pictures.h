#pragma once
// The real picture work behind the view's save and the MIME conversion: a
// TIFF of a drawing, and TIFF to PNG, through the shared image codecs
// (simhost/ImageCodec.h). The conversion converts every picture it is handed;
// a cache of its answer exists only where it is asked for by name.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "simhost/SpilledBytes.h"
#include "simhost/ViewPicture.h"

namespace acsim {

using PictureBytes = simhost::PictureBytes;

// The default drawing: the simulated plan view (RGBA rows, top first).
PictureBytes DrawDefaultPicture(int width, int height);

// The TIFF of a drawing; null when the pixels do not fit the size.
std::shared_ptr<const PictureBytes> TiffOfDrawing(const PictureBytes& rgba, int width, int height);

// The PNG of the TIFF in those bytes, converted from them each time; null
// when they are no readable TIFF.
std::shared_ptr<const PictureBytes> PngOfTiff(const std::uint8_t* tiff, std::size_t size);

// The PNG the conversion made of the view's last saved TIFF, to answer a
// conversion of exactly those bytes again without converting them. Only for
// a benchmark that asks for it (Controls::pictureCache): everywhere else the
// conversion is real each time, so that a fault of it shows. It keeps the
// saved TIFF and its PNG out of memory (simhost::SpilledBytes): a session's
// heap holds neither between previews.
class PictureCache {
public:
    // The TIFF the view's last save wrote (null: none); a PNG kept for
    // other bytes is forgotten.
    void Saved(const std::shared_ptr<const PictureBytes>& tiff);
    // The PNG kept for exactly the saved TIFF's bytes, wherever they are
    // held; null for anything else, or before a first conversion.
    std::shared_ptr<const PictureBytes> Find(const std::uint8_t* tiff, std::size_t size) const;
    // Keeps the PNG converted from these bytes when they are exactly the saved TIFF.
    void Converted(const std::uint8_t* tiff, std::size_t size, std::shared_ptr<const PictureBytes> png);

private:
    bool IsSaved(const std::uint8_t* tiff, std::size_t size) const;

    std::shared_ptr<const simhost::SpilledBytes> tiff_;
    std::shared_ptr<const simhost::SpilledBytes> png_;
};

}  // namespace acsim
