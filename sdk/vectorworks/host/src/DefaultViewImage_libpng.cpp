/*
 * Encodes a red and green gradient as an RGB PNG through libpng and can write it to a file. libpng
 * passes its output to AppendToVector, which collects it in the vector that MakeViewImagePng
 * returns. An empty vector stands for a failed encoding, and WriteDefaultViewImage reports it as
 * such.
 */
#include "vwsim/DefaultViewImage.h"

#include <png.h>

#include <fstream>

namespace vwsim {
namespace {

// libpng delivers the stream in pieces, so each is appended; the io pointer is the vector
// registered with png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<unsigned char> MakeViewImagePng(unsigned width, unsigned height) {
    std::vector<unsigned char> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The null tests must come first, since png_jmpbuf needs a real write structure.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, AppendToVector, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(width * 3);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            row[x * 3] = static_cast<png_byte>(x * 255 / (width > 1 ? width - 1 : 1));
            row[x * 3 + 1] = static_cast<png_byte>(y * 255 / (height > 1 ? height - 1 : 1));
            row[x * 3 + 2] = 128;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

bool WriteDefaultViewImage(const std::filesystem::path& target) {
    const std::vector<unsigned char> bytes = MakeViewImagePng();
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Writing zero bytes leaves the stream good, so without the test for empty bytes a failed
    // encoding would count as success.
    return !bytes.empty() && file.good();
}

}  // namespace vwsim
