#pragma once
// A PNG encoding kept so that another raster of the same size, equal to its
// own up to some row, is encoded by encoding only the rows from there on: the
// compressed stream before them is taken over as it is. For a host that
// converts one view after another which differ in their last rows only (a
// changing view's pictures), each conversion after the first costs a copy and
// not an encoding, and is still a real one: its PNG decodes to exactly the
// raster it was given.
//
// The stream is resumed at a deflate block boundary: the bits before it stay,
// the rows from the boundary on are compressed anew after a dictionary of the
// 32 KiB before it, the Adler-32 is combined and the IDAT chunks after the
// boundary are written anew. The rows encoded anew are unfiltered (filter type
// None, valid for any row). Only the last few MiB of the first stream can be
// resumed; a raster that differs earlier is encoded in full by the caller.
// The kept raster and encoding wait in temporary files (SpilledBytes).
//
// Linux only: the Windows leg's codecs give no deflate stream to resume.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "simhost/ImageCodec.h"
#include "simhost/SpilledBytes.h"

namespace simhost {

class ResumablePng {
public:
    // Keeps `png`, the encoding of `raster` (8-bit RGBA, not interlaced, as
    // EncodePng writes it); nothing when it is no such PNG of that raster's size.
    static std::optional<ResumablePng> Of(const Raster& raster, const std::vector<std::uint8_t>& png);

    struct Resumed {
        std::vector<std::uint8_t> png;
        int firstRow = 0;  // the first row encoded anew; the raster's height when none was
    };
    // The PNG of `raster`; nothing when it is not of the kept size, or differs
    // from the kept raster before the stream can be resumed.
    std::optional<Resumed> Resume(const Raster& raster) const;

    // Where the stream may be resumed: just after a block's end.
    struct Boundary {
        std::size_t streamByte = 0;    // the first byte not wholly before it
        int bitsInByte = 0;            // that byte's low bits that lie before it
        std::uint64_t dataOffset = 0;  // the filtered data before it
        std::uint32_t adler = 0;       // the data's Adler-32 up to it
    };
    // The IDAT chunks' data as one stream, each chunk's piece of it.
    struct Piece {
        std::size_t streamBegin = 0, fileBegin = 0, length = 0;
    };

private:
    int width_ = 0, height_ = 0;
    std::shared_ptr<const SpilledBytes> raster_, png_;
    std::vector<Piece> pieces_;
    std::size_t afterIdat_ = 0;  // where the chunks after the IDAT chunks begin in the file
    std::vector<Boundary> boundaries_;
    // The filtered data from keptFrom_ on: the dictionaries and the rows
    // before a change that lie after its boundary.
    std::uint64_t keptFrom_ = 0;
    std::vector<std::uint8_t> keptData_;
};

}  // namespace simhost
