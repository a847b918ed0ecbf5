#pragma once
// The real picture work behind the view's save and the MIME conversion: a TIFF of a drawing, and
// TIFF to PNG, through the shared image codecs (simhost/ImageCodec.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace acsim {

using PictureBytes = std::vector<std::uint8_t>;

// The default drawing: the simulated plan view (RGBA rows, top first).
PictureBytes DrawDefaultPicture(int width, int height);

// A view encoded once by whoever shows it, and kept there: the TIFF the save
// writes and that TIFF's PNG. An unchanged view is not encoded again for each
// export, and its encodings are held once, not copied for every call.
struct EncodedView {
    std::shared_ptr<const PictureBytes> tiff;  // null: the view cannot be saved
    std::shared_ptr<const PictureBytes> png;   // simhost::TiffToPng of tiff; null: cannot be converted
};

// The TIFF of a drawing; null when the pixels do not fit the size.
std::shared_ptr<const PictureBytes> TiffOfDrawing(const PictureBytes& rgba, int width, int height);

// The PNG of the TIFF in those bytes: the saved view's own PNG for exactly
// its TIFF's bytes (wherever they are held), anything else converted anew;
// null when it is no readable TIFF.
std::shared_ptr<const PictureBytes> PngOfTiff(const EncodedView& saved, const std::uint8_t* tiff, std::size_t size);

}  // namespace acsim
