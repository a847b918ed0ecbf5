// Module entry, extension registration and the menu command, through the
// exported entry points.

#include "VectorworksHostFixture.h"

namespace vwtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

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
        const IVWUnknown* created = object;
        // A release of either extension answers 12, and the object is destroyed.
        EXPECT_EQ(host.CallModuleMain(-5, *id, object), 12);
        EXPECT_EQ(object, nullptr);
        EXPECT_THAT(host.GetRecords().destroyedObjects, Contains(created));
    }
}

TEST_F(ModuleEntryTest, DestroyedMenuGivesUpItsEventSink) {
    auto& host = Host();
    IVWUnknown* object = nullptr;
    ASSERT_EQ(host.CallModuleMain(-4, *host.MenuExtensionId(), object), 0);
    IEventSink* sink = static_cast<IExtensionMenu*>(object)->QueryEventSink(IID_MenuEventSink);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(host.CallModuleMain(-5, *host.MenuExtensionId(), object), 12);
    // The destroyed extension gave up the sink it kept: the host's
    // reference is the last one left.
    EXPECT_EQ(sink->AddRef(), 2);
    EXPECT_EQ(sink->Release(), 1);
    EXPECT_EQ(sink->Release(), 0);
}

TEST_F(ModuleEntryTest, MenuLosesItsLastReferenceWhenTheHostLetsGo) {
    auto& host = Host();
    host.RunMenuCommand();  // the host now holds the menu and its event sink
    const IVWUnknown* menu = host.MenuExtension();
    host.ReleaseMenuExtension();
    // The sink it kept does not hold the extension's count above zero.
    EXPECT_THAT(host.GetRecords().lastReferenceNotices, ElementsAre(menu));
    EXPECT_THAT(host.GetRecords().destroyedObjects, ElementsAre(menu));
    EXPECT_EQ(host.OverReleases(), 0);
}

TEST_F(ModuleEntryTest, HostWithoutServiceTableOrMainInterfaceCrashesNothing) {
    auto& host = Host();
    host.RunMenuCommand();
    host.ClearRecords();
    host.WithholdMainInterface();
    IVWUnknown* none = nullptr;
    EXPECT_EQ(host.CallModuleMain(0, VWIID{}, none), 0);
    // The cached interface from the earlier binding is gone, not stale.
    EXPECT_EQ(host.MainInterfaceReferences(), 1);
    host.RunMenuCommand();
    EXPECT_THAT(host.GetRecords().shownPalettes, IsEmpty());
    host.WithholdServiceTable();
    // Registering needs the service table: answered as a failed registration.
    EXPECT_EQ(host.CallModuleMain(-3, VWIID{}, none), 12);
    EXPECT_THAT(host.GetRecords().extensions, ElementsAre(::testing::_, ::testing::_));
    host.WithholdServiceTable(false);
    host.WithholdMainInterface(false);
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
    EXPECT_THAT(host.GetRecords().destroyedObjects, IsEmpty());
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

TEST_F(ModuleEntryTest, DeinitClearsTheCachedServiceTable) {
    auto& host = Host();
    IEventSink* provider = host.PaletteExtension()->QueryEventSink(IID_WebJavaScriptProvider);
    host.CallModuleDeinit();
    // After deinit the plug-in no longer reaches the host through its tables.
    EXPECT_EQ(provider->Release(), 0);
    EXPECT_THAT(host.GetRecords().lastReferenceNotices, IsEmpty());
}

}  // namespace
}  // namespace vwtest
