// What the host sees of the add-on before a palette exists: the entry
// record, the four entries, the menu command's filter and the resources.

#include <cstring>

#include "ArchicadTest.h"
#include "RSSeam.hpp"

namespace tavro::testing {
namespace {

// The entries are called one by one here.
class AddOnEntries : public ArchicadTest {
protected:
    // The empty override keeps the base SetUp from running, so each test must call Connect,
    // RegisterInterface and Initialize itself, in that order.
    void SetUp() override {}
};

// Copies the bytes out with memcpy, so the offset need not be aligned for T. Nothing checks the
// range: offset plus sizeof(T) must stay within the 120 bytes, and T must be trivially copyable.
template <class T>
T At(const std::array<std::uint8_t, 120>& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST_F(AddOnEntries, EntryRecordHoldsVersionFourEntriesAndApiVersionOtherwiseZero) {
    const auto& bytes = host.EntryRecordBytes();
    EXPECT_EQ(At<std::uint32_t>(bytes, 0), 0x001C0001u);
    // Four 8-byte pointers lie at offsets 8, 16, 24 and 32, so they end at byte 39, just before
    // the 32-bit value at 40. The stride assumes a 64-bit build.
    for (std::size_t entry = 0; entry < 4; ++entry)
        EXPECT_NE(At<void*>(bytes, 8 + 8 * entry), nullptr) << "entry " << entry;
    EXPECT_EQ(At<std::int32_t>(bytes, 40), 28000);
    // These are the two 4-byte gaps, 4 to 7 and 44 to 47. Together with the tail from 48 on, the
    // checks cover all 120 bytes of the record.
    for (std::size_t offset : {4u, 44u})
        EXPECT_EQ(At<std::uint32_t>(bytes, offset), 0u) << offset;
    EXPECT_TRUE(std::all_of(bytes.begin() + 48, bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(AddOnEntries, EntriesCalledBeforeTheTableIsHandedOverAnswerNotConnected) {
    EXPECT_EQ(host.CheckEnvironment().type, APIAddon_DontRegister);
    EXPECT_EQ(APIAddon_DontRegister, 0);
    // The literal does not fit a signed 32-bit integer, hence the cast. CheckEnvironment returns a
    // description rather than an error code, so there the refusal shows as the type
    // APIAddon_DontRegister.
    EXPECT_EQ(host.RegisterInterface(), static_cast<GSErrCode>(0x81060001));
    EXPECT_EQ(host.Initialize(), static_cast<GSErrCode>(0x81060001));
    EXPECT_EQ(host.FreeData(), static_cast<GSErrCode>(0x81060001));
    EXPECT_TRUE(Records().menus.empty());
}

TEST_F(AddOnEntries, DescribeRegisterInitialiseRelease) {
    // Connect has to come first: without it the entries below answer only the not-connected error,
    // as the test above shows.
    ASSERT_EQ(host.Connect(), NoError);
    const acsim::Describe description = host.CheckEnvironment();
    // Type 2: loaded with the host and initialised before its first call.
    EXPECT_EQ(description.type, 2);
    EXPECT_EQ(description.type, APIAddon_Preload);
    EXPECT_EQ(description.name, "Quintrel Tavro");
    EXPECT_EQ(description.description, "AI rendering software");

    ASSERT_EQ(host.RegisterInterface(), NoError);
    ASSERT_EQ(Records().menus.size(), 1u);
    const auto& menu = Records().menus[0];
    EXPECT_EQ(menu.menuStrResID, 32500);
    EXPECT_EQ(menu.promptStrResID, 0);
    EXPECT_EQ(menu.position, MenuCode_UserDef);
    EXPECT_EQ(menu.position, 0);
    EXPECT_EQ(menu.flags, 0u);

    ASSERT_EQ(host.Initialize(), NoError);
    // The handler is installed for the same resource ID, 32500, under which RegisterInterface
    // registered the menu. Initialize relies on that registration having happened.
    EXPECT_EQ(Records().menuHandlers, std::vector<Int16>{32500});
    ASSERT_EQ(Records().palettes.size(), 1u);
    const auto& palette = Records().palettes[0];
    // 1015 is 1023 - 8: the ten lowest bits are set except bit 3.
    EXPECT_EQ(palette.enableFlags, 1015u);
    // Its four 32-bit words F3A9C2D1 + 4C8A7B4E + B7D5219E + 684FC9A3 add up
    // to 0x2'60592960: the id is that sum modulo 2^32.
    EXPECT_EQ(palette.guid, GS::Guid("{F3A9C2D1-7B4E-4C8A-9E21-D5B7A3C94F68}"));
    // The words are the GUID's bytes in memory read as little-endian integers. The 16-bit groups
    // 7B4E and 4C8A therefore swap into 4C8A7B4E, and the bytes 9E 21 D5 B7 read as B7D5219E.
    EXPECT_EQ(palette.referenceID, 0x60592960);

    // The palette dialog carries the same GUID as the registration.
    host.MenuCommand();
    EXPECT_TRUE(host.HasPalette());
    EXPECT_EQ(host.FreeData(), NoError);
    EXPECT_TRUE(host.HasPalette()) << "release leaves the palette to the library unload";
}

TEST_F(AddOnEntries, FailedHandlerInstallationIsReturnedAndNoPaletteIsRegistered) {
    // RegisterInterface is left out on purpose. The empty palette list afterwards shows that
    // Initialize installs the menu handler first and stops when that fails.
    ASSERT_EQ(host.Connect(), NoError);
    // The host refuses a handler for a menu that was never registered.
    EXPECT_EQ(host.Initialize(), APIERR_GENERAL);
    EXPECT_TRUE(Records().palettes.empty());
}

class MenuCommand : public ArchicadTest {};

// Each row misses the command by one value: the first three keep menu 32500 with an item other
// than 1, the last two keep item 1 under another menu. An ignored command still answers NoError.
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
    // The version is spelled out here, while the resource test below compares with TAVRO_VERSION.
    // A change of the project version therefore has to be made on this line too.
    EXPECT_EQ(host.PaletteTitle(), "Quintrel Tavro | 2.0.0.2");
    EXPECT_EQ(host.PaletteSize(), (acsim::Size{450, 150}));
    EXPECT_EQ(host.BrowserSize(), (acsim::Size{450, 150}));
}

// What the host's resource manager answers for the add-on's resources (read
// from the .grc file beside the library, or compiled into Tavro.apx).
TEST_F(Resources, ResourceManagerAnswersEverySetOfTheAddOn) {
    const GSResModule module = host.AddOnResources();
    ASSERT_NE(module, InvalidResModule);
    const auto String = [&](GSResID id, Int32 index) {
        // The preset text survives when the set has no string at that index, so "(none)" for index
        // 3 below shows that set 32500 ends after two strings.
        GS::UniString text("(none)");
        RSGetIndString(&text, id, index, module);
        return std::string(text.ToCStr(0, MaxUSize, CC_UTF8).Get());
    };
    EXPECT_EQ(String(32500, 1), "Quintrel");
    EXPECT_EQ(String(32500, 2), "Tavro^ES^EE^EI^ED^EW^E3^EL");
    EXPECT_EQ(String(32500, 3), "(none)");

    EXPECT_EQ(String(32000, 1), "Quintrel Tavro");
    EXPECT_EQ(String(32000, 2), "AI rendering software");

    GSHandle numbers = RSLoadResource('MDID', module, 32500);
    ASSERT_NE(numbers, nullptr);
    // The size is asserted before the copy because memcpy below reads exactly two 32-bit numbers,
    // 8 bytes, from the handle. The caller owns the loaded handle and frees it with BMKillHandle.
    ASSERT_EQ(BMGetHandleSize(numbers), 8);
    std::uint32_t mdid[2];
    std::memcpy(mdid, *numbers, sizeof mdid);
    BMKillHandle(&numbers);
    EXPECT_EQ(mdid[0], 1416918610u);
    EXPECT_EQ(mdid[1], 1096173938u);

    RS::DialogDescription dialog;
    ASSERT_TRUE(RS::GetDialogDescription(module, 32500, &dialog));
    EXPECT_EQ(dialog.flags, (std::vector<std::string>{"Palette", "topCaption", "close", "grow"}));
    EXPECT_EQ(dialog.title, "Quintrel Tavro | " TAVRO_VERSION);
    EXPECT_EQ((std::vector<Int32>{dialog.x, dialog.y, dialog.width, dialog.height}),
              (std::vector<Int32>{0, 0, 450, 150}));
    ASSERT_EQ(dialog.items.size(), 1u);
    const RS::ItemDescription& item = dialog.items[0];
    EXPECT_EQ(item.type, "Browser");
    EXPECT_EQ((std::vector<Int32>{item.id, item.x, item.y, item.width, item.height}),
              (std::vector<Int32>{1, 0, 0, 450, 150}));

    const auto help = RS::GetResourceText(module, "DLGH", 32500);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->head, std::vector<std::string>{"DLG_32500_Browser_Palette"});
    EXPECT_EQ(help->lines, (std::vector<std::vector<std::string>>{{"1", "Browser Control", "Browser_0"}}));

    // The client version: the bytes of the file the build wrote, the project
    // version, as the Vectorworks palette name has it.
    GSHandle version = RSLoadResource('DATA', module, 100);
    ASSERT_NE(version, nullptr);
    // The length comes from the handle's size because the data is raw bytes with no terminator to
    // rely on.
    EXPECT_EQ(std::string(*version, BMGetHandleSize(version)), TAVRO_VERSION);
    BMKillHandle(&version);
    // The whole list is compared, order included, so adding, removing or moving a resource means
    // updating it here.
    EXPECT_EQ(RS::ListResources(module),
              (std::vector<std::string>{"'STR#' 32000", "'STR#' 32500", "'GDLG' 32500", "'DLGH' 32500",
                                        "'MDID' 32500", "'DATA' 100", "'GICN' 1", "'GICN' 2", "'GICN' 3",
                                        "'GICN' 4", "'GICN' 5", "'GICN' 6", "'GICN' 7", "'GICN' 8"}));
}

// The file icon in eight sizes: two PNG, six 32-bit bitmaps, each named by
// its 'GICN' resource in the images folder.
TEST_F(Resources, IconResourcesNameTheEightIconImages) {
    const GSResModule module = host.AddOnResources();
    const fs::path folder = fs::path(TAVRO_ADDON_PATH).parent_path();
    const struct {
        Int32 id;
        const char* file;
        int size;
        bool png;
    } icons[] = {{1, "Tavro_512", 512, true}, {2, "Tavro_256", 256, true}, {3, "Tavro_128", 128, false},
                 {4, "Tavro_96", 96, false},   {5, "Tavro_64", 64, false},   {6, "Tavro_48", 48, false},
                 {7, "Tavro_32", 32, false},   {8, "Tavro_16", 16, false}};
    for (const auto& icon : icons) {
        const auto resource = RS::GetResourceText(module, "GICN", icon.id);
        ASSERT_TRUE(resource) << icon.id;
        EXPECT_EQ(resource->lines, std::vector<std::vector<std::string>>{{icon.file}}) << icon.id;
        const auto bytes =
            ReadBytes(folder / "Images" / (std::string(icon.file) + (icon.png ? ".png" : ".bmp")));
        // The header checks below index up to byte 28, so a shorter file has to stop the test
        // here.
        ASSERT_GT(bytes.size(), 32u) << icon.file;
        if (icon.png) {
            EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG") << icon.file;
            // PNG stores the width big-endian in bytes 16 to 19: 512 is 0, 0, 2, 0, and 2 << 8
            // gives 512.
            EXPECT_EQ(bytes[16] << 24 | bytes[17] << 16 | bytes[18] << 8 | bytes[19], icon.size) << icon.file;
        } else {
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "BM") << icon.file;
            // BMP stores the width little-endian from byte 18. The two low bytes are enough for
            // the sizes listed, 128 at most.
            EXPECT_EQ(bytes[18] | bytes[19] << 8, icon.size) << icon.file;
            EXPECT_EQ(bytes[28], 32) << icon.file << " bits per pixel";
        }
    }
}

}  // namespace
}  // namespace tavro::testing
