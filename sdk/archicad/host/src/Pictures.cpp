#include <png.h>
#include <tiffio.h>

#include <cstring>

#include "acsim/Pictures.h"

namespace acsim {
namespace {

// libtiff reads from memory through these callbacks.
struct MemoryStream {
    const std::vector<std::uint8_t>* bytes;
    toff_t position = 0;
};

tsize_t ReadProc(thandle_t handle, tdata_t buffer, tsize_t size) {
    auto* stream = static_cast<MemoryStream*>(handle);
    const toff_t available = stream->position < stream->bytes->size() ? stream->bytes->size() - stream->position : 0;
    const toff_t count = std::min<toff_t>(available, static_cast<toff_t>(size));
    std::memcpy(buffer, stream->bytes->data() + stream->position, count);
    stream->position += count;
    return static_cast<tsize_t>(count);
}
tsize_t WriteProc(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(handle);
    if (whence == SEEK_SET) stream->position = offset;
    else if (whence == SEEK_CUR) stream->position += offset;
    else stream->position = stream->bytes->size() + offset;
    return stream->position;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryStream*>(handle)->bytes->size(); }
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

void SilentHandler(const char*, const char*, va_list) {}

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

}  // namespace

bool WriteTiff(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int width, int height) {
    TIFFSetErrorHandler(SilentHandler);
    TIFFSetWarningHandler(SilentHandler);
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    bool written = true;
    for (int y = 0; y < height && written; ++y) {
        auto* row = const_cast<std::uint8_t*>(&rgba[static_cast<std::size_t>(y) * width * 4]);
        written = TIFFWriteScanline(tiff, row, static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(tiff);
    return written;
}

std::optional<std::vector<std::uint8_t>> ConvertTiffToPng(const std::vector<std::uint8_t>& tiffBytes) {
    TIFFSetErrorHandler(SilentHandler);
    TIFFSetWarningHandler(SilentHandler);
    MemoryStream stream{&tiffBytes};
    TIFF* tiff = TIFFClientOpen("memory", "r", &stream, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                MapProc, UnmapProc);
    if (tiff == nullptr) return std::nullopt;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> raster(static_cast<std::size_t>(width) * height);
    const bool read = width > 0 && height > 0 &&
                      TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) == 1;
    TIFFClose(tiff);
    if (!read) return std::nullopt;

    std::vector<std::uint8_t> png;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&writer, nullptr);
        return std::nullopt;
    }
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(&raster[static_cast<std::size_t>(y) * width]);
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        return std::nullopt;
    }
    png_set_write_fn(writer, &png, AppendPng, nullptr);
    png_set_IHDR(writer, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    // The raster holds ABGR words; on a little-endian machine their bytes are R, G, B, A.
    png_write_image(writer, rows.data());
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return png;
}

}  // namespace acsim
