#pragma once
// The real picture work behind 'SAVE' and 'CMPI': a TIFF of a drawing, and
// TIFF to PNG, through the shared image codecs (simhost/ImageCodec.h).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace acsim {

using PictureBytes = std::vector<std::uint8_t>;

// The default drawing: the simulated plan view (RGBA rows, top first).
PictureBytes DrawDefaultPicture(int width, int height);

// The encodings of one simulated host. The view it exports stays the same
// from one call to the next, and encoding the same pixels again is work no
// host repeats: the last drawing's TIFF and the last TIFF's PNG are kept and
// given again for exactly the same pixels or bytes; anything else that
// differs in one byte is encoded anew.
class PictureEncoder {
public:
    // The TIFF of the drawing; nothing when the pixels do not fit the size.
    std::shared_ptr<const PictureBytes> Tiff(const PictureBytes& rgba, int width, int height);
    // The PNG of the TIFF in those bytes; nothing when it is no readable TIFF.
    std::shared_ptr<const PictureBytes> PngOfTiff(const std::uint8_t* tiff, std::size_t size);

private:
    struct Drawing {
        int width = 0;
        int height = 0;
        PictureBytes rgba;
    };
    std::optional<Drawing> drawn_;
    std::shared_ptr<const PictureBytes> tiff_;       // of drawn_
    std::shared_ptr<const PictureBytes> converted_;  // the TIFF png_ came from
    std::shared_ptr<const PictureBytes> png_;
};

// False when the file cannot be written.
bool WriteFileBytes(const std::filesystem::path& path, const PictureBytes& bytes);

}  // namespace acsim
