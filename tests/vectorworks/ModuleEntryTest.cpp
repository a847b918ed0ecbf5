// Module entry, extension registration and the menu command, through the
// exported entry points.

#include "VectorworksHostFixture.h"

namespace vwtest {
namespace {

using ::testing::ElementsAre;

class ModuleEntryTest : public VectorworksHostTest {};

// An object the plug-in did not make.
class ForeignObject : public IVWUnknown {
public:
    Sint32 AddRef() override { return 1; }
    Sint32 Release() override { return 0; }
};

constexpr VWIID kUnknownId = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST_F(ModuleEntryTest, AnswersVersion3000AndRegistersMenuBeforePalette) {
    auto& host = Host();
    EXPECT_EQ(host.ModuleVersion(), 3000);
    const auto& extensions = host.GetRecords().extensions;
    ASSERT_EQ(extensions.size(), 2u);
    EXPECT_EQ(extensions[0].category, IID_ExtensionMenu);
    EXPECT_EQ(extensions[1].category, IID_ExtensionWebPalette);
    EXPECT_TRUE(extensions[0].enabled);
    EXPECT_TRUE(extensions[1].enabled);
    EXPECT_NE(extensions[0].extension, extensions[1].extension);
}

TEST_F(ModuleEntryTest, EveryCallBindsTheMainPartitionAndOtherActionsDoNothingElse) {
    auto& host = Host();
    for (const Sint32 action : {0, -1, -2, 7}) {
        IVWUnknown* object = nullptr;
        EXPECT_EQ(host.CallModuleMain(action, *host.PaletteExtensionId(), object), 0) << action;
        EXPECT_EQ(object, nullptr) << action;
    }
    // -3 at load, then the four calls above.
    EXPECT_THAT(host.GetRecords().memoryPartitions,
                ElementsAre("VWMainPartition", "VWMainPartition", "VWMainPartition", "VWMainPartition",
                            "VWMainPartition"));
    EXPECT_EQ(host.GetRecords().extensions.size(), 2u);
    // Rebinding released the earlier cached main interface each time.
    EXPECT_EQ(host.MainInterfaceReferences(), 2);
}

TEST_F(ModuleEntryTest, CreateAndReleaseAnswerByIdentifier) {
    auto& host = Host();
    for (const VWIID* id : {host.MenuExtensionId(), host.PaletteExtensionId()}) {
        IVWUnknown* object = nullptr;
        EXPECT_EQ(host.CallModuleMain(-4, *id, object), 0);
        ASSERT_NE(object, nullptr);
        // A release of either extension answers 12, and the object is gone.
        EXPECT_EQ(host.CallModuleMain(-5, *id, object), 12);
        EXPECT_EQ(object, nullptr);
    }
}

TEST_F(ModuleEntryTest, UnknownIdentifierOrForeignObjectIsLeftAlone) {
    auto& host = Host();
    ForeignObject foreign;
    IVWUnknown* object = &foreign;
    EXPECT_EQ(host.CallModuleMain(-4, kUnknownId, object), 0);
    EXPECT_EQ(object, &foreign);
    EXPECT_EQ(host.CallModuleMain(-5, kUnknownId, object), 0);
    EXPECT_EQ(object, &foreign);
    for (const VWIID* id : {host.MenuExtensionId(), host.PaletteExtensionId()}) {
        EXPECT_EQ(host.CallModuleMain(-5, *id, object), 12);
        EXPECT_EQ(object, &foreign);
    }
}

TEST_F(ModuleEntryTest, MenuReportsItsDefinition) {
    IExtensionMenu* menu = Host().MenuExtension();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetUniversalName().GetStdString(), "TavroWebPaletteMenu");
    EXPECT_EQ(menu->GetVersion(), 1);
    EXPECT_EQ(menu->GetTitle().GetStdString(), "Tavro AI Rendering");
    EXPECT_EQ(menu->GetCategory().GetStdString(), "Tavro");
    EXPECT_EQ(menu->GetHelpText().GetStdString(), "Opens the Tavro palette to render the current view with AI.");
    Uint16 flags[2] = {};
    menu->GetFlags(flags[0], flags[1]);
    EXPECT_THAT(flags, ElementsAre(1, 0));
    Uint16 versions[3] = {};
    menu->GetVersions(versions[0], versions[1], versions[2]);
    EXPECT_THAT(versions, ElementsAre(30, 0, 0));
    EXPECT_EQ(menu->GetChunkText(0).GetStdString(), " ");
    EXPECT_EQ(menu->QueryEventSink(kUnknownId), nullptr);
}

TEST_F(ModuleEntryTest, MenuHandsOutOneEventSinkWithAReferenceEachTime) {
    IExtensionMenu* menu = Host().MenuExtension();
    IEventSink* first = menu->QueryEventSink(IID_MenuEventSink);
    IEventSink* second = menu->QueryEventSink(IID_MenuEventSink);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The extension keeps one reference; the host now holds two more.
    EXPECT_EQ(first->Release(), 2);
    EXPECT_EQ(second->Release(), 1);
}

TEST_F(ModuleEntryTest, MenuCommandAsksToShowThePaletteEachTime) {
    auto& host = Host();
    host.RunMenuCommand();
    host.RunMenuCommand();
    const auto& shown = host.GetRecords().shownPalettes;
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& request : shown) {
        EXPECT_EQ(request.extension, *host.PaletteExtensionId());
        EXPECT_TRUE(request.show);
    }
}

TEST_F(ModuleEntryTest, DeinitReleasesTheCachedMainInterfaceOnce) {
    auto& host = Host();
    EXPECT_EQ(host.MainInterfaceReferences(), 2);
    host.CallModuleDeinit();
    EXPECT_EQ(host.MainInterfaceReferences(), 1);
    host.CallModuleDeinit();
    EXPECT_EQ(host.MainInterfaceReferences(), 1);
    EXPECT_EQ(host.OverReleases(), 0);
}

}  // namespace
}  // namespace vwtest
