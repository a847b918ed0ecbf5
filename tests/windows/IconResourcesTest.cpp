// The file icon compiled into Tavro.apx, read the way Windows reads an icon:
// the group's directory first, then each image it names.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

#pragma pack(push, 2)
struct GroupHeader {
    WORD reserved, type, count;
};
// Packing to 2 keeps an entry at 14 bytes (4 + 4 + 4 + 2), as it lies in the resource. Default
// alignment would pad it to 16, and each entry after the first would be read from the wrong
// offset.
struct GroupEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// Most significant byte first, as PNG stores numbers: 00 00 02 00 gives 512. The caller sees to it
// that at + 3 lies within bytes.
std::uint32_t BigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

class IconResources : public ::testing::Test {
protected:
    void SetUp() override {
        // As data only: neither its host modules nor its start-up code are needed.
        module_ = LoadLibraryExW(Path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr) << "error " << GetLastError();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the module may be null
        // here.
        if (module_ != nullptr) FreeLibrary(module_);
    }

    static std::wstring Path() {
        const char* path = TAVRO_ADDON_PATH;  // UTF-8
        // The first call only measures. A length of -1 makes the count include the terminator, so
        // the string is sized one too long until pop_back.
        std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), static_cast<int>(wide.size()));
        wide.pop_back();  // the terminator
        return wide;
    }

    // The resource's bytes; empty when the library has none of that type and id.
    std::vector<std::uint8_t> Resource(LPCWSTR type, WORD id) const {
        // A failure at one step passes on as null to the end. The locked memory belongs to the
        // module, so the bytes are copied out and stay valid by themselves.
        HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        HGLOBAL loaded = found ? LoadResource(module_, found) : nullptr;
        const auto* bytes = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
        if (bytes == nullptr) return {};
        return std::vector<std::uint8_t>(bytes, bytes + SizeofResource(module_, found));
    }

    HMODULE module_ = nullptr;
};

TEST_F(IconResources, GroupOneListsEightSizesEachAnIconOfItsKind) {
    const std::vector<std::uint8_t> group = Resource(RT_GROUP_ICON, 1);
    ASSERT_GE(group.size(), sizeof(GroupHeader));
    GroupHeader header;
    std::memcpy(&header, group.data(), sizeof header);
    EXPECT_EQ(header.reserved, 0);
    EXPECT_EQ(header.type, 1) << "an icon, not a cursor";
    ASSERT_EQ(header.count, 8);
    // 6 + 8 * 14 = 118 bytes exactly, which keeps the copies in the loop within the group.
    ASSERT_EQ(group.size(), sizeof(GroupHeader) + 8 * sizeof(GroupEntry));

    // In directory order: entry i is held against expected[i], so reordering the icon's images
    // fails the test too.
    const struct {
        int size;
        bool png;
    } expected[] = {{512, true}, {256, true}, {128, false}, {96, false},
                    {64, false}, {48, false}, {32, false},  {16, false}};
    std::set<WORD> ids;
    for (int i = 0; i < 8; ++i) {
        const int size = expected[i].size;
        SCOPED_TRACE(size);
        GroupEntry entry;
        std::memcpy(&entry, group.data() + sizeof(GroupHeader) + i * sizeof(GroupEntry), sizeof entry);
        // One byte per side: 0 stands for 256 and more.
        EXPECT_EQ(entry.width, size % 256);
        EXPECT_EQ(entry.height, size % 256);
        EXPECT_EQ(entry.planes, 1);
        EXPECT_EQ(entry.bitCount, 32);
        ids.insert(entry.id);

        const std::vector<std::uint8_t> image = Resource(RT_ICON, entry.id);
        ASSERT_EQ(image.size(), entry.bytes) << "ICON " << entry.id;
        // Covers the reads below: the PNG branch goes up to byte 25, the bitmap branch copies a
        // 40-byte header.
        ASSERT_GT(image.size(), 40u);
        if (expected[i].png) {
            EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.begin() + 8),
                      (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
            // The 8-byte signature is followed by the IHDR chunk's length and type, 4 bytes each,
            // so its width starts at 16, its height at 20, and bit depth and colour type follow at
            // 24 and 25.
            EXPECT_EQ(BigEndian32(image, 16), static_cast<std::uint32_t>(size));
            EXPECT_EQ(BigEndian32(image, 20), static_cast<std::uint32_t>(size));
            EXPECT_EQ(image[24], 8) << "bits per channel";
            EXPECT_EQ(image[25], 6) << "RGBA";
        } else {
            BITMAPINFOHEADER bitmap;
            std::memcpy(&bitmap, image.data(), sizeof bitmap);
            EXPECT_EQ(bitmap.biSize, sizeof(BITMAPINFOHEADER));
            EXPECT_EQ(bitmap.biWidth, size);
            EXPECT_EQ(bitmap.biHeight, 2 * size) << "pixels and mask";
            EXPECT_EQ(bitmap.biBitCount, 32);
            EXPECT_EQ(bitmap.biCompression, static_cast<DWORD>(BI_RGB));
            // Pixels take 4 bytes each; the mask takes one bit each, with rows padded to 4 bytes.
            // For size 48 that is 9216 bytes of pixels and (79 / 32 = 2) * 4 * 48 = 384 of mask,
            // 9640 with the header.
            const std::size_t pixels = std::size_t(size) * size * 4, mask = std::size_t(size + 31) / 32 * 4 * size;
            EXPECT_EQ(image.size(), sizeof bitmap + pixels + mask);
        }
        // And Windows makes an icon of it.
        HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()),
                                              TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr);
        if (icon != nullptr) DestroyIcon(icon);
    }
    // A set drops duplicates, so two entries sharing an image would leave it short of eight ids.
    EXPECT_EQ(ids, (std::set<WORD>{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
