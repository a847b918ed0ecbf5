// The view's picture both simulated hosts export, and the file an export
// leaves: exactly the bytes of this export, whatever the target held before.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <iterator>

#include "../core/TempFolder.h"
#include "simhost/ExportedFile.h"
#include "simhost/SimulatedView.h"
#include "simhost/ViewPicture.h"

namespace {

namespace fs = std::filesystem;
using simhost::PictureBytes;
using simhost::PictureFormat;
using simhost::ViewPicture;
using tavro::testing::TempFolder;

PictureBytes Read(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return PictureBytes(std::istreambuf_iterator<char>(stream), {});
}

void Write(const fs::path& file, const PictureBytes& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Each export replaces the last one in place; a longer old file must not
// leave its tail behind the new bytes (the preview would carry it).
TEST(ExportedFile, HoldsExactlyTheNewBytesWhateverWasThere) {
    const PictureBytes bytes = {'n', 'e', 'w', 0, 'b', 'y', 't', 'e', 's'};
    const struct {
        const char* what;
        std::optional<PictureBytes> before;
        PictureBytes bytes;
    } rows[] = {
        {"no file", std::nullopt, bytes},
        {"a longer file", PictureBytes(4096, 'x'), bytes},
        {"a shorter file", PictureBytes{'x', 'y'}, bytes},
        {"a file of the same size", PictureBytes(bytes.size(), 'x'), bytes},
        {"an empty file", PictureBytes{}, bytes},
        {"nothing written over a longer file", PictureBytes(100, 'x'), PictureBytes{}},
    };
    TempFolder folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path target = folder.path() / "export.png";
        std::error_code ignored;
        fs::remove(target, ignored);
        if (row.before) Write(target, *row.before);
        ASSERT_TRUE(simhost::WriteExportedFile(target, row.bytes));
        EXPECT_EQ(Read(target), row.bytes);
        EXPECT_EQ(fs::file_size(target), row.bytes.size());
    }
}

TEST(ExportedFile, APlaceThatCannotBeWrittenIsAFailure) {
    TempFolder folder;
    EXPECT_FALSE(simhost::WriteExportedFile(folder.path() / "missing" / "export.png", {1, 2, 3}));
    EXPECT_FALSE(fs::exists(folder.path() / "missing"));
    EXPECT_FALSE(simhost::WriteExportedFile(folder.path(), {1, 2, 3}));  // a folder
    EXPECT_TRUE(fs::is_directory(folder.path()));
}

// A drawing that counts how often it is drawn.
struct CountedDrawing {
    simhost::Raster raster = simhost::DrawSimulatedView(30, 20);
    int draws = 0;
    ViewPicture::Drawing Drawing() {
        return [this] {
            ++draws;
            return raster;
        };
    }
};

TEST(ViewPicture, EachFormatIsTheDrawingEncodedAsThatFormat) {
    CountedDrawing view;
    ViewPicture picture(view.Drawing(), ViewPicture::Keep::kNothing);
    const auto png = picture.Encoded(PictureFormat::kPng);
    const auto tiff = picture.Encoded(PictureFormat::kTiff);
    ASSERT_TRUE(png);
    ASSERT_TRUE(tiff);
    EXPECT_EQ(*png, simhost::EncodePng(view.raster).value());
    EXPECT_EQ(*tiff, simhost::EncodeTiff(view.raster).value());
    // Both hosts' previews agree: Archicad's TIFF converted is Vectorworks' PNG.
    EXPECT_EQ(simhost::TiffToPng(*tiff).value(), *png);
}

TEST(ViewPicture, AnUnchangedViewIsEncodedOnceAChangingOneEachTime) {
    const struct {
        ViewPicture::Keep keep;
        int draws;         // after three exports of each format
        bool sameBytes;    // the exports share one encoding of a format
        long heldAfter;    // references to an export's bytes once the caller drops its own
    } rows[] = {
        {ViewPicture::Keep::kEncodings, 2, true, 1},
        {ViewPicture::Keep::kNothing, 6, false, 0},
    };
    TempFolder folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keep == ViewPicture::Keep::kEncodings ? "kept" : "not kept");
        CountedDrawing view;
        ViewPicture picture(view.Drawing(), row.keep);
        for (const PictureFormat format : {PictureFormat::kPng, PictureFormat::kTiff}) {
            const fs::path target = folder.path() / (format == PictureFormat::kPng ? "view.png" : "view.tif");
            std::weak_ptr<const PictureBytes> first;
            for (int i = 0; i < 3; ++i) {
                const auto written = picture.Export(format, target);
                ASSERT_TRUE(written);
                EXPECT_EQ(Read(target), *written);
                if (i == 0) first = written;
                else EXPECT_EQ(written == first.lock(), row.sameBytes);
            }
            EXPECT_EQ(first.use_count(), row.heldAfter);
        }
        EXPECT_EQ(view.draws, row.draws);
    }
}

TEST(ViewPicture, AViewThatCannotBeDrawnExportsNothing) {
    TempFolder folder;
    const fs::path target = folder.path() / "view.png";
    Write(target, {'o', 'l', 'd'});
    for (const ViewPicture::Keep keep : {ViewPicture::Keep::kEncodings, ViewPicture::Keep::kNothing}) {
        int draws = 0;
        ViewPicture picture(
            [&] {
                ++draws;
                return simhost::Raster{2, 2, PictureBytes(7)};  // fewer bytes than its size needs
            },
            keep);
        EXPECT_FALSE(picture.Encoded(PictureFormat::kPng));
        EXPECT_FALSE(picture.Export(PictureFormat::kTiff, target));
        EXPECT_FALSE(picture.Export(PictureFormat::kTiff, target));
        EXPECT_EQ(draws, keep == ViewPicture::Keep::kEncodings ? 2 : 3) << "a failed encoding is kept as such";
        EXPECT_FALSE(ViewPicture(nullptr, keep).Encoded(PictureFormat::kPng));
    }
    EXPECT_EQ(Read(target), (PictureBytes{'o', 'l', 'd'})) << "the target is left as it was";
}

}  // namespace
