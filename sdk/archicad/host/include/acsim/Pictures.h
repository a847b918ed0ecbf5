#pragma once
// The real picture work behind the view's save and the MIME conversion: a
// TIFF of a drawing, and TIFF to PNG, through the shared image codecs
// (simhost/ImageCodec.h). The conversion converts every picture it is handed;
// a cache of its answer exists only where it is asked for by name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "simhost/ResumablePng.h"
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

// The conversion of a changing view (Controls::resumeConversions): a TIFF
// whose rows up to some row are those of the TIFF converted last is encoded
// from that row on only, the PNG's stream before it taken over
// (simhost::ResumablePng); any other is converted in full and kept for the
// next. Each answer is still the PNG of exactly the bytes handed over. On
// Windows, whose codecs give no stream to resume, every conversion is whole.
class ResumingConversion {
public:
    struct Converted {
        std::shared_ptr<const PictureBytes> png;  // null: no readable TIFF
        std::optional<int> resumedAtRow;          // nothing: converted in full
    };
    Converted Convert(const std::uint8_t* tiff, std::size_t size);

private:
#ifndef _WIN32
    std::optional<simhost::ResumablePng> last_;
#endif
};

}  // namespace acsim
