// PNG through libpng, TIFF through libtiff, both in memory.

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "ImageCodecImpl.h"

namespace simhost::detail {
namespace {

// --- TIFF in memory (libtiff's client callbacks) ------------------------------

struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    // May lie beyond the end of bytes after a seek; Read then gives nothing and Write grows the
    // buffer.
    std::uint64_t position = 0;
};

MemoryFile& FileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& file = FileOf(handle);
    if (size <= 0 || file.position >= file.bytes.size()) return 0;
    // Near the end the count is cut to what is left: 10 bytes asked for at position 95 of 100 give
    // 5.
    const std::uint64_t count = std::min<std::uint64_t>(file.bytes.size() - file.position, size);
    std::memcpy(buffer, file.bytes.data() + file.position, count);
    file.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& file = FileOf(handle);
    if (size <= 0) return 0;
    // resize fills new bytes with zeros, so a gap left by a seek past the end reads as zeros.
    if (file.position + size > file.bytes.size()) file.bytes.resize(file.position + size);
    std::memcpy(file.bytes.data() + file.position, buffer, size);
    file.position += size;
    return size;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = FileOf(handle);
    // libtiff seeks past the end while writing; the gap is filled on write.
    switch (whence) {
        case SEEK_SET: file.position = offset; break;
        // toff_t is unsigned, so a step back arrives as a huge number and the sum wraps to the
        // right place: from 10, a step of -4 gives 6.
        case SEEK_CUR: file.position += offset; break;
        case SEEK_END: file.position = file.bytes.size() + offset; break;
        default: return static_cast<toff_t>(-1);
    }
    return file.position;
}

// Nothing to release: the MemoryFile belongs to the caller, which still needs its bytes after
// TIFFClose when encoding.
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return FileOf(handle).bytes.size(); }
// Zero says that the file cannot be mapped, which makes libtiff go through Read and Seek instead.
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

TIFF* OpenInMemory(MemoryFile& file, const char* mode) {
    // Unreadable input is an ordinary answer here, not something to print.
    static const bool silenced = [] {
        // The handlers are global to libtiff in this process, so this also silences its other
        // users; the static makes it happen once.
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)silenced;
    // libtiff keeps the address of file as its handle, so file must stay alive and unmoved until
    // TIFFClose.
    return TIFFClientOpen("memory", mode, &file, Read, Write, Seek, Close, Size, Map, Unmap);
}

void AppendToPng(png_structp writer, png_bytep data, png_size_t length) {
    auto* png = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(writer));
    png->insert(png->end(), data, data + length);
}

// libtiff's RGBA reader hands out premultiplied pixels.
void Unpremultiply(std::vector<std::uint8_t>& rgba) {
    // Each colour is divided by alpha and rounded to the nearest: 64 at alpha 128 gives (64 * 255
    // + 64) / 128 = 128. A colour larger than its alpha would pass 255 and is capped. At alpha 0
    // the colour is lost, so the pixel becomes transparent black.
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned alpha = rgba[i + 3];
        if (alpha == 255) continue;
        for (std::size_t c = i; c < i + 3; ++c)
            rgba[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (rgba[c] * 255u + alpha / 2) / alpha));
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodePngImpl(const Raster& raster) {
    // Written row by row into a growing buffer: memory stays near the size of
    // the result even for a very large view.
    std::vector<std::uint8_t> png;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in any call below ends
    // here, frees both structures and gives nothing. The null test comes first because png_jmpbuf
    // needs a writer.
    if (info == nullptr || setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        return std::nullopt;
    }
    png_set_write_fn(writer, &png, AppendToPng, nullptr);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(raster.width), static_cast<png_uint_32>(raster.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    // Computed as size_t, so that y * rowBytes below is too and does not overflow an int in a
    // large raster.
    const std::size_t rowBytes = static_cast<std::size_t>(raster.width) * 4;
    for (int y = 0; y < raster.height; ++y)
        png_write_row(writer, raster.rgba.data() + y * rowBytes);  // libpng only reads the row
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return png;
}

std::optional<std::vector<std::uint8_t>> EncodeTiffImpl(const Raster& raster) {
    MemoryFile file;
    TIFF* tiff = OpenInMemory(file, "w");
    if (tiff == nullptr) return std::nullopt;
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(raster.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(raster.height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    // Declares the fourth sample as alpha that has not been multiplied into the colours, as Raster
    // holds it. DecodeStraightTiff looks for exactly this tag, along with the layout set around
    // it.
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // Has to follow the size and sample tags, since libtiff derives its default strip height from
    // the length of a row.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    const std::size_t rowBytes = static_cast<std::size_t>(raster.width) * 4;
    std::vector<std::uint8_t> row(rowBytes);  // libtiff may scribble on what it is given
    bool written = true;
    for (int y = 0; y < raster.height && written; ++y) {
        std::memcpy(row.data(), raster.rgba.data() + y * rowBytes, rowBytes);
        written = TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) == 1;
    }
    TIFFClose(tiff);  // writes the directory
    if (!written) return std::nullopt;
    // Taken only after TIFFClose, which still adds to these bytes through Write and Seek.
    return std::move(file.bytes);
}

std::optional<Raster> DecodePngImpl(const std::vector<std::uint8_t>& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
    // The layout wanted, whatever the file holds: libpng converts to it. It must be set before
    // PNG_IMAGE_SIZE, which works out the buffer size from the format and the dimensions read
    // above.
    image.format = PNG_FORMAT_RGBA;
    Raster raster;
    raster.width = static_cast<int>(image.width);
    raster.height = static_cast<int>(image.height);
    raster.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, top row first, as Raster expects them.
    const bool read = png_image_finish_read(&image, nullptr, raster.rgba.data(), 0, nullptr);
    png_image_free(&image);
    if (!read) return std::nullopt;
    return raster;
}

// Reads the tags first and goes on only if the file's strips already hold the raster's bytes in
// the raster's order; then each strip is decoded straight to its final place. Nothing is returned
// for other layouts or for a strip that fails, and DecodeTiffImpl then tries the general reading.
std::optional<Raster> DecodeStraightTiff(const std::vector<std::uint8_t>& tiffBytes) {
    MemoryFile file{tiffBytes};
    TIFF* tiff = OpenInMemory(file, "r");
    if (tiff == nullptr) return std::nullopt;
    std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
    std::uint16_t bits = 0, samples = 0, photometric = 0, planar = 0, orientation = 0, format = 0, extraCount = 0;
    std::uint16_t* extra = nullptr;
    // A missing size tag leaves the zero set above, which the test below refuses. The Defaulted
    // calls fill in the TIFF default for an absent tag, such as top-left for the orientation.
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    // The width limit keeps four bytes per pixel within an int. The scanline test makes sure that
    // a row in the file is as long as a row in the raster, on which the strip offsets below
    // depend.
    const bool straight = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1 && photometric == PHOTOMETRIC_RGB &&
                          !TIFFIsTiled(tiff) && width > 0 && height > 0 && width <= INT32_MAX / 4 &&
                          height <= INT32_MAX && bits == 8 && samples == 4 && planar == PLANARCONFIG_CONTIG &&
                          orientation == ORIENTATION_TOPLEFT && format == SAMPLEFORMAT_UINT && rowsPerStrip > 0 &&
                          extraCount == 1 && extra != nullptr && extra[0] == EXTRASAMPLE_UNASSALPHA &&
                          TIFFScanlineSize64(tiff) == std::uint64_t(width) * 4;
    std::optional<Raster> raster;
    if (straight) {
        raster.emplace();
        raster->width = static_cast<int>(width);
        raster->height = static_cast<int>(height);
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        raster->rgba.resize(rowBytes * height);
        const std::uint32_t strips = TIFFNumberOfStrips(tiff);
        std::uint32_t row = 0;
        for (std::uint32_t strip = 0; strip < strips && row < height && raster; ++strip) {
            // The last strip may hold fewer rows: a height of 10 with 4 rows per strip reads 4, 4
            // and 2. A strip height beyond the image, as in the tag's default, is cut to the image
            // too.
            const std::uint32_t rows = std::min(rowsPerStrip, height - row);
            const tmsize_t wanted = static_cast<tmsize_t>(rows * rowBytes);
            // Both an error (-1) and a short strip count as failure; a half-filled raster is not
            // handed on.
            if (TIFFReadEncodedStrip(tiff, strip, raster->rgba.data() + row * rowBytes, wanted) != wanted) {
                raster.reset();
            } else {
                row += rows;
            }
        }
        // The file may list too few strips to reach the last row.
        if (raster && row < height) raster.reset();
    }
    TIFFClose(tiff);
    if (!raster) return std::nullopt;
    // As libtiff's RGBA reading premultiplies unassociated alpha, so that
    // the raster is the one it gives, unpremultiplied below as that one is.
    std::vector<std::uint8_t>& rgba = raster->rgba;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned alpha = rgba[i + 3];
        if (alpha == 255) continue;
        // Rounding here loses detail on purpose, to match the other reading: 200 at alpha 128
        // becomes 25727 / 255 = 100, which Unpremultiply turns into 199. Leaving out both steps
        // would keep 200, and the two readings would differ.
        for (std::size_t c = i; c < i + 3; ++c) rgba[c] = static_cast<std::uint8_t>((rgba[c] * alpha + 127) / 255);
    }
    Unpremultiply(rgba);
    return raster;
}

std::optional<Raster> DecodeTiffThroughRgba(const std::vector<std::uint8_t>& tiffBytes) {
    MemoryFile file{tiffBytes};
    TIFF* tiff = OpenInMemory(file, "r");
    if (tiff == nullptr) return std::nullopt;
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    Raster raster;
    raster.width = static_cast<int>(width);
    raster.height = static_cast<int>(height);
    char problem[1024];
    // The sizes are tested before libtiff is asked whether it can convert the image. The reason it
    // writes to problem is not used.
    bool read = width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX && TIFFRGBAImageOK(tiff, problem);
    std::vector<std::uint32_t> pixels;
    if (read) {
        pixels.resize(static_cast<std::size_t>(width) * height);
        // Top-left is asked for because libtiff's plain RGBA call puts the bottom row first. The
        // final 0 tells it to carry on after a read error instead of stopping.
        read = TIFFReadRGBAImageOriented(tiff, width, height, pixels.data(), ORIENTATION_TOPLEFT, 0) == 1;
    }
    TIFFClose(tiff);
    if (!read) return std::nullopt;
    raster.rgba.resize(pixels.size() * 4);
    // libtiff packs a pixel into one 32-bit number; its macros pick the channels by value, so the
    // result does not depend on the machine's byte order.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        raster.rgba[i * 4] = static_cast<std::uint8_t>(TIFFGetR(pixels[i]));
        raster.rgba[i * 4 + 1] = static_cast<std::uint8_t>(TIFFGetG(pixels[i]));
        raster.rgba[i * 4 + 2] = static_cast<std::uint8_t>(TIFFGetB(pixels[i]));
        raster.rgba[i * 4 + 3] = static_cast<std::uint8_t>(TIFFGetA(pixels[i]));
    }
    Unpremultiply(raster.rgba);
    return raster;
}

std::optional<Raster> DecodeTiffImpl(const std::vector<std::uint8_t>& tiffBytes) {
    // Any empty answer leads to the second reading, be it another layout or a strip that failed.
    // Each reading opens its own MemoryFile, so the second starts from the beginning.
    if (std::optional<Raster> raster = DecodeStraightTiff(tiffBytes)) return raster;
    return DecodeTiffThroughRgba(tiffBytes);
}

}  // namespace simhost::detail
