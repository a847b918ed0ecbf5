// What the host sees of the add-on before a palette exists: the entry
// record, the four entries, the menu command's filter and the resources.

#include <cstring>

#include "ArchicadTest.h"

namespace tavro::testing {
namespace {

// The entries are called one by one here.
class AddOnEntries : public ArchicadTest {
protected:
    void SetUp() override {}
};

template <class T>
T At(const std::array<std::uint8_t, 120>& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST_F(AddOnEntries, EntryRecordHoldsVersionFourEntriesAndApiVersionOtherwiseZero) {
    const auto& bytes = host.EntryRecordBytes();
    EXPECT_EQ(At<std::uint32_t>(bytes, 0), 0x001C0001u);
    for (std::size_t entry = 0; entry < 4; ++entry)
        EXPECT_NE(At<void*>(bytes, 8 + 8 * entry), nullptr) << "entry " << entry;
    EXPECT_EQ(At<std::int32_t>(bytes, 40), 28000);
    for (std::size_t offset : {4u, 44u})
        EXPECT_EQ(At<std::uint32_t>(bytes, offset), 0u) << offset;
    EXPECT_TRUE(std::all_of(bytes.begin() + 48, bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(AddOnEntries, EntriesCalledBeforeTheTableIsHandedOverAnswerNotConnected) {
    EXPECT_EQ(host.DescribeAddOn().type, 0);
    EXPECT_EQ(host.RegisterMenus(), static_cast<GSErrCode>(0x81060001));
    EXPECT_EQ(host.Initialize(), static_cast<GSErrCode>(0x81060001));
    EXPECT_EQ(host.Release(), static_cast<GSErrCode>(0x81060001));
    EXPECT_TRUE(Records().menus.empty());
}

TEST_F(AddOnEntries, DescribeRegisterInitialiseRelease) {
    ASSERT_EQ(host.Connect(), NoError);
    const acsim::Describe description = host.DescribeAddOn();
    EXPECT_EQ(description.type, 2);
    EXPECT_EQ(description.name, "Quintrel Tavro");
    EXPECT_EQ(description.description, "AI rendering software");

    ASSERT_EQ(host.RegisterMenus(), NoError);
    ASSERT_EQ(Records().menus.size(), 1u);
    const auto& menu = Records().menus[0];
    EXPECT_EQ(menu.menuStrResID, 32500);
    EXPECT_EQ(menu.promptStrResID, 0);
    EXPECT_EQ(menu.position, 0);
    EXPECT_EQ(menu.flags, 0);

    ASSERT_EQ(host.Initialize(), NoError);
    EXPECT_EQ(Records().menuHandlers, std::vector<Int16>{32500});
    ASSERT_EQ(Records().palettes.size(), 1u);
    const auto& palette = Records().palettes[0];
    EXPECT_EQ(palette.enableFlags, 1015);
    // The GUID chosen for the palette overflows 32 bits when summed: the id wraps.
    std::uint32_t words[4];
    std::memcpy(words, palette.guid.GetData(), 16);
    std::uint64_t sum = 0;
    for (std::uint32_t word : words) sum += word;
    ASSERT_GT(sum, 0xFFFFFFFFull);
    EXPECT_EQ(static_cast<std::uint32_t>(palette.referenceID), static_cast<std::uint32_t>(sum % (1ull << 32)));

    // The palette dialog carries the same GUID as the registration.
    host.MenuCommand();
    EXPECT_TRUE(host.HasPalette());
    EXPECT_EQ(host.Release(), NoError);
    EXPECT_TRUE(host.HasPalette()) << "release leaves the palette to the library unload";
}

TEST_F(AddOnEntries, FailedHandlerInstallationIsReturnedAndNoPaletteIsRegistered) {
    ASSERT_EQ(host.Connect(), NoError);
    // The host refuses a handler for a menu that was never registered.
    EXPECT_EQ(host.Initialize(), APIERR_GENERAL);
    EXPECT_TRUE(Records().palettes.empty());
}

class MenuCommand : public ArchicadTest {};

TEST_F(MenuCommand, OtherItemsAndMenusChangeNothing) {
    const struct {
        Int16 menu;
        Int32 item;
    } others[] = {{32500, 0}, {32500, 2}, {32500, -1}, {32000, 1}, {0, 1}};
    for (const auto& other : others) {
        EXPECT_EQ(host.MenuCommandTo(32500, other.menu, other.item), NoError) << other.menu << "/" << other.item;
        EXPECT_FALSE(host.HasPalette()) << other.menu << "/" << other.item;
    }
    EXPECT_EQ(Records().keepLoadedRequests, 0);
    EXPECT_TRUE(host.Page().events.empty());
}

class Resources : public ArchicadTest {};

TEST_F(Resources, PaletteDialogAndBrowserComeFromTheDialogResource) {
    OpenPalette();
    EXPECT_EQ(host.PaletteTitle(), "Quintrel Tavro | 2.0.0.2");
    EXPECT_EQ(host.PaletteSize(), (acsim::Size{450, 150}));
    EXPECT_EQ(host.BrowserSize(), (acsim::Size{450, 150}));
}

TEST_F(Resources, ResourceFileBesideTheLibraryHoldsEverySetAndTheIcons) {
    const fs::path grc = fs::path(TAVRO_ADDON_PATH).replace_extension(".grc");
    ASSERT_TRUE(fs::exists(grc));
    const std::string text = [&] {
        const auto bytes = ReadBytes(grc);
        return std::string(bytes.begin(), bytes.end());
    }();
    for (const char* expected : {"\"Tavro^ES^EE^EI^ED^EW^E3^EL\"", "\"Quintrel\"", "\"DLG_32500_Browser_Palette\"",
                                 "1 \"Browser Control\" \"Browser_0\"", "MDID 32500 "})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("DATA "), std::string::npos) << "the add-on ships no client version";

    // Eight icon sizes: two PNG, six 32-bit bitmaps.
    const struct {
        const char* file;
        int size;
        bool png;
    } icons[] = {{"Tavro_512.png", 512, true}, {"Tavro_256.png", 256, true}, {"Tavro_128.bmp", 128, false},
                 {"Tavro_96.bmp", 96, false},  {"Tavro_64.bmp", 64, false},  {"Tavro_48.bmp", 48, false},
                 {"Tavro_32.bmp", 32, false},  {"Tavro_16.bmp", 16, false}};
    for (const auto& icon : icons) {
        const auto bytes = ReadBytes(grc.parent_path() / "icons" / icon.file);
        ASSERT_GT(bytes.size(), 32u) << icon.file;
        EXPECT_NE(text.find(std::string("icons/") + icon.file), std::string::npos) << icon.file;
        if (icon.png) {
            EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG") << icon.file;
            EXPECT_EQ(bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19], icon.size) << icon.file;
        } else {
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "BM") << icon.file;
            EXPECT_EQ(bytes[18] | bytes[19] << 8, icon.size) << icon.file;
            EXPECT_EQ(bytes[28], 32) << icon.file << " bits per pixel";
        }
    }
}

}  // namespace
}  // namespace tavro::testing
