// TIFF and PNG without libtiff and libpng, for builds that lack them (the
// MinGW leg): baseline uncompressed TIFF of 8-bit RGB or RGBA samples, and
// PNG with stored (uncompressed) deflate blocks. Enough for the pictures the
// simulated host writes itself.

#include <array>
#include <cstring>
#include <fstream>

#include "acsim/Pictures.h"

namespace acsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, matching the "II" mark WriteTiff puts at the start; deflate's block lengths use
// the same order.
void Put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, static_cast<std::uint16_t>(value));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}
// High byte first, as PNG and the zlib checksum need it: 0x01020304 becomes 01 02 03 04, where
// Put32 gives 04 03 02 01.
void Put32Big(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The table holds the CRC of each single byte value and is built on the first call. The value is
// inverted on entry and again on exit, so a result passed back as crc continues the sum over
// further data.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The length counts the data alone, but the checksum covers the type and the data, so both are
// joined before it is taken. The type must have at least four characters.
void Chunk(Bytes& png, const char* type, const Bytes& data) {
    Put32Big(png, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    Put32Big(png, Crc32(typed.data(), typed.size()));
}

// Reads numbers in the file's own byte order. A read past the end gives 0 instead of failing, so a
// cut-off directory yields zero fields, which the caller's checks then judge. It holds a
// reference, so the bytes must outlive it.
struct TiffReader {
    const Bytes& bytes;
    bool little = true;
    std::uint32_t U16(std::size_t at) const {
        if (at + 2 > bytes.size()) return 0;
        return little ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
    }
    std::uint32_t U32(std::size_t at) const {
        if (at + 4 > bytes.size()) return 0;
        return little ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
    }
    // The first value of a SHORT or LONG field.
    std::uint32_t Value(std::size_t entry) const { return U16(entry + 2) == 3 ? U16(entry + 8) : U32(entry + 8); }
};

}  // namespace

bool WriteTiff(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
    const std::uint32_t dataSize = static_cast<std::uint32_t>(width) * height * 4;
    Bytes tiff = {'I', 'I', 42, 0};
    Put32(tiff, 8 + dataSize);  // the directory follows the pixels
    tiff.insert(tiff.end(), rgba.begin(), rgba.begin() + dataSize);
    // Skips the 8-byte header, the pixels, the entry count (2), eleven entries of 12 bytes and the
    // closing offset (4). For 64 x 48 pixels dataSize is 12288, the directory starts at 12296 and
    // this is 12434. Adding an entry means changing both elevens.
    const std::uint32_t bitsAt = 8 + dataSize + 2 + 11 * 12 + 4;
    const struct {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    } entries[] = {{256, 4, 1, static_cast<std::uint32_t>(width)}, {257, 4, 1, static_cast<std::uint32_t>(height)},
                   {258, 3, 4, bitsAt},                              {259, 3, 1, 1},
                   {262, 3, 1, 2},                                   {273, 4, 1, 8},
                   {277, 3, 1, 4},                                   {278, 4, 1, static_cast<std::uint32_t>(height)},
                   {279, 4, 1, dataSize},                            {284, 3, 1, 1},
                   {338, 3, 1, 1}};
    Put16(tiff, 11);
    for (const auto& e : entries) {
        Put16(tiff, e.tag);
        Put16(tiff, e.type);
        Put32(tiff, e.count);
        // A single SHORT sits in the first two bytes of the four-byte value field, where
        // TiffReader::Value looks for it. The four sample depths of field 258 take eight bytes and
        // do not fit, so that entry holds their offset instead.
        if (e.type == 3 && e.count == 1) {
            Put16(tiff, static_cast<std::uint16_t>(e.value));
            Put16(tiff, 0);
        } else {
            Put32(tiff, e.value);
        }
    }
    // Zero means no further directory; the four depths that bitsAt points to follow directly.
    Put32(tiff, 0);
    for (int i = 0; i < 4; ++i) Put16(tiff, 8);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tiff.data()), static_cast<std::streamsize>(tiff.size()));
    return static_cast<bool>(out);
}

std::optional<std::vector<std::uint8_t>> ConvertTiffToPng(const std::vector<std::uint8_t>& tiff) {
    if (tiff.size() < 8) return std::nullopt;
    TiffReader reader{tiff, tiff[0] == 'I'};
    if ((tiff[0] != 'I' && tiff[0] != 'M') || reader.U16(2) != 42) return std::nullopt;
    const std::size_t directory = reader.U32(4);
    // Fields absent from the directory keep these values: a missing compression counts as none,
    // while a missing size, sample count or strip leads to refusal below.
    std::uint32_t width = 0, height = 0, samples = 1, compression = 1, stripOffsets = 0, stripCount = 0;
    for (std::uint32_t i = 0, n = reader.U16(directory); i < n; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        switch (reader.U16(entry)) {
            case 256: width = reader.Value(entry); break;
            case 257: height = reader.Value(entry); break;
            case 259: compression = reader.Value(entry); break;
            case 273:
                // With a count of one the field holds the strip's offset itself; with more it
                // would point to a list of offsets, which is refused below.
                stripCount = reader.U32(entry + 4);
                stripOffsets = reader.U32(entry + 8);
                break;
            case 277: samples = reader.Value(entry); break;
            default: break;
        }
    }
    // One strip (offset in place) of uncompressed 8-bit RGB or RGBA.
    const std::size_t rowSize = static_cast<std::size_t>(width) * samples;
    if (width == 0 || height == 0 || compression != 1 || (samples != 3 && samples != 4) || stripCount != 1 ||
        stripOffsets + rowSize * height > tiff.size())
        return std::nullopt;

    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each PNG row starts with its filter byte, so a row takes 1 + 4 * width bytes. RGB
        // samples get an opaque alpha, so the output is RGBA either way.
        raw.push_back(0);  // no filter
        const std::uint8_t* row = tiff.data() + stripOffsets + rowSize * y;
        for (std::uint32_t x = 0; x < width; ++x) {
            raw.insert(raw.end(), row + x * samples, row + x * samples + 3);
            raw.push_back(samples == 4 ? row[x * samples + 3] : 255);
        }
    }
    Bytes zlib = {0x78, 0x01};
    // Adler-32 over the filtered rows, without the block headers added below: a sums the bytes
    // from 1, b sums the values of a. A lone zero byte gives a = 1 and b = 1.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block holds at most 65535 bytes, since its length is 16 bits, and the length is
    // repeated inverted. A 200 x 100 picture has 80100 raw bytes, so it takes blocks of 65535 and
    // 14565, and only the second carries the final flag 1.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t size = std::min<std::size_t>(65535, raw.size() - at);
        zlib.push_back(at + size >= raw.size() ? 1 : 0);
        Put16(zlib, static_cast<std::uint16_t>(size));
        Put16(zlib, static_cast<std::uint16_t>(~size));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + size);
        if (raw.empty()) break;
    }
    Put32Big(zlib, b << 16 | a);

    Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes header;
    Put32Big(header, width);
    Put32Big(header, height);
    // Eight bits per sample, colour type 6 (RGBA), then the standard compression and filter
    // methods and no interlacing; this must agree with the rows built above.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", zlib);
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace acsim
