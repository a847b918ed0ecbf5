// The view's picture both simulated hosts export, and the file an export
// leaves: exactly the bytes of this export, whatever the target held before.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <iterator>

#include "../core/TempFolder.h"
#include "simhost/ExportedFile.h"
#include "simhost/SimulatedView.h"
#include "simhost/SpilledBytes.h"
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
        {ViewPicture::Keep::kInFiles, 2, false, 0},
    };
    TempFolder folder;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keep == ViewPicture::Keep::kEncodings ? "kept" : row.keep == ViewPicture::Keep::kInFiles ? "kept in files" : "not kept");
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
    for (const ViewPicture::Keep keep :
         {ViewPicture::Keep::kEncodings, ViewPicture::Keep::kNothing, ViewPicture::Keep::kInFiles}) {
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
        EXPECT_EQ(draws, keep == ViewPicture::Keep::kNothing ? 3 : 2) << "a failed encoding is kept as such";
        EXPECT_FALSE(ViewPicture(nullptr, keep).Encoded(PictureFormat::kPng));
    }
    EXPECT_EQ(Read(target), (PictureBytes{'o', 'l', 'd'})) << "the target is left as it was";
}

}  // namespace

namespace {

using simhost::SpilledBytes;

PictureBytes Counting(std::size_t size) {
    PictureBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Kept bytes come back exactly, and compare equal to exactly themselves:
// none, a few, and more than one block of the comparison. `roomBytes`: what
// the temporary folder takes.
void ExpectKeptExactly(std::size_t roomBytes) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, (std::size_t{1} << 20) * 2 + 5}) {
        SCOPED_TRACE(size);
        const PictureBytes bytes = Counting(size);
        const SpilledBytes kept(bytes);
        EXPECT_EQ(kept.InFile(), size < roomBytes);
        EXPECT_EQ(kept.Size(), size);
        const auto back = kept.Read();
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, bytes);
        EXPECT_TRUE(kept.Equals(bytes.data(), bytes.size()));
        EXPECT_EQ(kept.Copy(), bytes);
        EXPECT_EQ(kept.FirstDifference(bytes.data(), bytes.size()), size);
        if (size == 0) continue;
        PictureBytes other = bytes;
        other[size - 1] ^= 1;  // the last byte: past the first block
        EXPECT_FALSE(kept.Equals(other.data(), other.size()));
        EXPECT_FALSE(kept.Equals(bytes.data(), bytes.size() - 1));
        EXPECT_FALSE(kept.Equals(nullptr, size));
        EXPECT_EQ(kept.FirstDifference(other.data(), other.size()), size - 1);
        EXPECT_EQ(kept.FirstDifference(bytes.data(), size - 1), size - 1) << "a beginning of them";
        other[0] ^= 1;
        EXPECT_EQ(kept.FirstDifference(other.data(), other.size()), 0u);
    }
}

TEST(SpilledBytes, KeepsExactlyTheBytesInAFileOfTheirOwn) { ExpectKeptExactly(SIZE_MAX); }

#ifndef _WIN32
// Run by the test below inside a namespace whose /tmp (where temporary files
// go) is a tmpfs too small for them.
TEST(SpilledBytes, FullTemporaryFolderChild) {
    if (std::getenv("TAVRO_SPILL_CHILD") == nullptr) GTEST_SKIP() << "run by KeepsThemInMemoryWhenNoFileTakesThem";
    ExpectKeptExactly(8u << 10);
}

TEST(SpilledBytes, KeepsThemInMemoryWhenNoFileTakesThem) {
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "this machine allows no private user and mount namespace (unshare -rm)";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // 8 KiB: the few bytes fit, two megabytes do not. A test binary that
    // lies under /tmp itself (a checkout there) is bound back in through /mnt.
    const std::string command =
        "TAVRO_SPILL_CHILD=1 unshare -rm sh -c '"
        "mount --bind /tmp /mnt && mount -t tmpfs -o size=8k tmpfs /tmp && "
        "case \"$0\" in /tmp/*) rest=${0#/tmp/}; top=${rest%%/*}; "
        "mkdir \"/tmp/$top\" && mount --bind \"/mnt/$top\" \"/tmp/$top\";; esac && "
        "exec \"$0\" --gtest_filter=SpilledBytes.FullTemporaryFolderChild' '" + self + "' 2>&1";
    std::string output;
    if (std::FILE* child = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, n);
        EXPECT_EQ(pclose(child), 0) << output;
    }
    // It ran, and was not skipped.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}
#endif

}  // namespace
