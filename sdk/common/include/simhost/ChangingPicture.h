#pragma once
// A view that is a different picture at every export without being encoded
// again: the first encoding is the template, and each later picture is the
// template with a few of its pixel bytes changed where the encoding lets a
// byte change without anything else moving. In a TIFF without compression
// that is any sample byte; in a PNG it is a literal of the compressed stream
// that no later match copies, swapped for another literal whose code has the
// same length, with the stream's Adler-32 and its chunks' CRCs mended for the
// change (both are linear, so mending costs nothing like the image's size).
// Every picture keeps the template's size, in pixels and in bytes. The
// template waits in a temporary file (SpilledBytes), not in memory: a host
// keeps its rendered view on disk, and each picture is a copy of it anyway.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "simhost/SpilledBytes.h"

namespace simhost {

class ChangingPicture {
public:
    // Nothing when the bytes are no picture of that kind or offer no byte
    // that can change this way; the caller then encodes each view anew.
    static std::optional<ChangingPicture> OfPng(std::vector<std::uint8_t> png);
    static std::optional<ChangingPicture> OfTiff(std::vector<std::uint8_t> tiff);

    // Picture number n: 0 is the template, and every n below Count() gives
    // other bytes than every other n below it. Nothing when the template's
    // file fails to read.
    std::optional<std::vector<std::uint8_t>> Picture(std::uint64_t n) const;
    std::uint64_t Count() const;

    // One place that can change: the bits at bitPosition (in the order a
    // reader takes them, the lowest bit of a byte first) and the codes it may
    // hold there, each with the pixel-data byte it stands for.
    struct Site {
        std::size_t bitPosition = 0;
        int bits = 0;
        std::vector<std::uint32_t> codes;  // codes[0] is the template's
        std::vector<std::uint8_t> values;  // values[i] is what codes[i] decodes to
        std::uint64_t dataIndex = 0;       // the byte's place in the uncompressed data
    };
    // A CRC-guarded span of the file: [begin, end) with its CRC right after it.
    struct Guarded {
        std::size_t begin = 0, end = 0;
    };

private:
    std::shared_ptr<const SpilledBytes> template_;
    std::vector<Site> sites_;
    // PNG only: the compressed stream's data length and where its Adler-32
    // lies (four bytes, possibly spread over two chunks), and the chunks.
    bool png_ = false;
    std::uint64_t dataLength_ = 0;
    std::size_t adlerAt_[4] = {};
    std::vector<Guarded> chunks_;
};

}  // namespace simhost
