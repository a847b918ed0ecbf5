// The default view image where libpng is not available (the MinGW leg): the
// same picture, written as a PNG with uncompressed deflate blocks.

#include <array>
#include <cstdint>
#include <fstream>

#include "vwsim/DefaultViewImage.h"

namespace vwsim {
namespace {

// Table-driven CRC-32, eight bits a step, with the table built once on the first call. The
// inversions on entry and exit cancel between calls, so passing an earlier result as crc continues
// it over the next bytes.
std::uint32_t Crc32(const unsigned char* data, size_t length, std::uint32_t crc = 0) {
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
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Most significant byte first, the order PNG uses for its numbers: 0x00000102 becomes 00 00 01 02.
void PutBigEndian(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// The length field counts the data alone, while the checksum covers type and data together; hence
// the two are joined in typed before Crc32 runs.
void PutChunk(std::vector<unsigned char>& out, const char type[4], const std::vector<unsigned char>& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

// zlib stream of stored blocks (each at most 65535 bytes).
std::vector<unsigned char> StoredZlib(const std::vector<unsigned char>& raw) {
    // The two-byte zlib header: read as one big-endian number, 0x7801 is 30721 = 31 * 991, and
    // decoders check that it divides by 31.
    std::vector<unsigned char> out = {0x78, 0x01};
    size_t offset = 0;
    // Runs at least once, so empty input still yields the final block a deflate stream must end
    // with.
    do {
        // 70000 bytes, for example, become a block of 65535 and a last one of 4465.
        const size_t length = std::min<size_t>(raw.size() - offset, 65535);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<unsigned char>(length & 0xFF));
        out.push_back(static_cast<unsigned char>(length >> 8));
        // The length is repeated as its complement, low byte first: a length of 5 is written 05 00
        // FA FF.
        out.push_back(static_cast<unsigned char>(~length & 0xFF));
        out.push_back(static_cast<unsigned char>((~length >> 8) & 0xFF));
        out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + length);
        offset += length;
    } while (offset < raw.size());
    // Adler-32 over the uncompressed bytes, which closes the zlib stream; a starts at 1, so empty
    // input gives 1.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(out, (b << 16) | a);
    return out;
}

}  // namespace

std::vector<unsigned char> MakeViewImagePng(unsigned width, unsigned height) {
    std::vector<unsigned char> raw;
    for (unsigned y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (unsigned x = 0; x < width; ++x) {
            // Red grows from 0 at the left edge to 255 at the right: with width 3 the columns get
            // 0, 127 and 255. A width of 1 divides by 1 instead of by zero.
            raw.push_back(static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1)));
            raw.push_back(static_cast<unsigned char>(y * 255 / (height > 1 ? height - 1 : 1)));
            raw.push_back(128);
        }
    }
    std::vector<unsigned char> png = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<unsigned char> header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", {});
    return png;
}

bool WriteDefaultViewImage(const std::filesystem::path& target) {
    const std::vector<unsigned char> bytes = MakeViewImagePng();
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // If the target cannot be opened the stream is already failed, the write does nothing and the
    // result is false.
    return file.good();
}

}  // namespace vwsim
