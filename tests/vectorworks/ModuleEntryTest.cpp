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
    Sint32 VCOM_CALLTYPE AddRef() override { return 1; }
    Sint32 VCOM_CALLTYPE Release() override { return 0; }
};

constexpr VWIID kUnknownId = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST_F(ModuleEntryTest, AnswersVersion3000AndRegistersMenuBeforePalette) {
    auto& host = Host();
    EXPECT_EQ(host.ModuleVersion(), 3000);
    const auto& extensions = host.GetRecords().extensions;
    ASSERT_EQ(extensions.size(), 2u);
    EXPECT_EQ(extensions[0].category, GROUPID_ExtensionMenu);
    EXPECT_EQ(extensions[1].category, GROUPID_ExtensionWebPalettes);
    // The host may keep both registrations from one run to the next.
    EXPECT_TRUE(extensions[0].cacheIt);
    EXPECT_TRUE(extensions[1].cacheIt);
    EXPECT_NE(extensions[0].extension, extensions[1].extension);
}

TEST_F(ModuleEntryTest, EveryCallBindsTheMainPartitionAndOtherActionsDoNothingElse) {
    auto& host = Host();
    for (const Sint32 action : {0, -1, -2, 7}) {
        IVWUnknown* object = nullptr;
        EXPECT_EQ(host.CallModuleMain(action, *host.PaletteExtensionId(), object), 0) << action;
        EXPECT_EQ(object, nullptr) << action;
    }
    // -3 at load, then the four calls above, each announcing the SDK version.
    EXPECT_THAT(host.GetRecords().memoryPartitions,
                ElementsAre("VWMainPartition", "VWMainPartition", "VWMainPartition", "VWMainPartition",
                            "VWMainPartition"));
    EXPECT_THAT(host.GetRecords().announcedVersions, ElementsAre(3000, 3000, 3000, 3000, 3000));
    EXPECT_EQ(host.GetRecords().extensions.size(), 2u);
    // Binding again and again leaves the host's singleton as it was.
    EXPECT_EQ(host.MainInterfaceReferences(), 1);
    EXPECT_EQ(host.OverReleases(), 0);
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

// A release request out of turn, while the host still holds the event sink:
// the sink stays usable and never reaches the destroyed extension.
TEST_F(ModuleEntryTest, MenuDestroyedOutOfTurnCutsItsEventSinkLoose) {
    auto& host = Host();
    IVWUnknown* object = nullptr;
    ASSERT_EQ(host.CallModuleMain(-4, *host.MenuExtensionId(), object), 0);
    const IVWUnknown* menu = object;
    IEventSink* sink = static_cast<IExtensionMenu*>(object)->QueryEventSink(IID_MenuEventSink);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(host.CallModuleMain(-5, *host.MenuExtensionId(), object), 12);
    EXPECT_THAT(host.GetRecords().destroyedObjects, ElementsAre(menu));
    EXPECT_EQ(sink->AddRef(), 2);
    EXPECT_EQ(sink->Release(), 1);
    EXPECT_EQ(sink->Release(), 0);
    // Its count reached zero without a parent to release.
    EXPECT_THAT(host.GetRecords().lastReferenceNotices, IsEmpty());
}

// The sink counts its extension for as long as the host holds the sink, and
// lets go of it with its last reference: no cycle keeps the menu alive.
TEST_F(ModuleEntryTest, MenuLosesItsLastReferenceWhenTheHostLetsGo) {
    auto& host = Host();
    host.RunMenuCommand();  // the host now holds the menu and its event sink
    IExtensionMenu* menu = host.MenuExtension();
    // The host's reference, the sink's, and this one.
    EXPECT_EQ(menu->AddRef(), 3);
    EXPECT_EQ(menu->Release(), 2);
    host.ReleaseMenuExtension();
    const IVWUnknown* asUnknown = menu;
    EXPECT_THAT(host.GetRecords().lastReferenceNotices, ElementsAre(asUnknown));
    // Told of its last reference, the host destroyed it at once.
    EXPECT_THAT(host.GetRecords().destroyedObjects, ElementsAre(asUnknown));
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
    // Registering needs the host's VCOM table: answered as a failed registration.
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
    // Enabled when a document is open (1), nothing it must not have (0).
    EMenuEnableFlags needs;
    EMenuEnableFlags needsNot;
    menu->GetNeedsFlags(needs, needsNot);
    EXPECT_EQ(needs.GetRawValue(), 1);
    EXPECT_EQ(needsNot.GetRawValue(), 0);
    Sint16 versions[3] = {};
    menu->GetVersionInfo(versions[0], versions[1], versions[2]);
    EXPECT_THAT(versions, ElementsAre(30, 0, 0));
    // The command has no items: the command and any item give the same text.
    EXPECT_EQ(menu->GetOverrideHelpID().GetStdString(), " ");
    EXPECT_EQ(menu->GetOverrideHelpID(0).GetStdString(), " ");
    EXPECT_EQ(menu->QueryEventSink(kUnknownId), nullptr);
    EXPECT_THAT(Host().GetRecords().missingResourceStrings, IsEmpty());
}

// As the SDK's framework does it: the reference the sink is made with is the
// one the first query hands out; later queries hand out the same sink alone.
TEST_F(ModuleEntryTest, MenuHandsOutOneEventSinkWithOneReference) {
    IExtensionMenu* menu = Host().MenuExtension();
    IEventSink* first = menu->QueryEventSink(IID_MenuEventSink);
    IEventSink* second = menu->QueryEventSink(IID_MenuEventSink);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->AddRef(), 2);
    EXPECT_EQ(first->Release(), 1);
    // The extension: the host's reference and the one the sink holds on it.
    EXPECT_EQ(menu->AddRef(), 3);
    EXPECT_EQ(menu->Release(), 2);
    // The sink's last reference lets go of its parent, not of the host's.
    EXPECT_EQ(first->Release(), 0);
    EXPECT_EQ(menu->AddRef(), 2);
    EXPECT_EQ(menu->Release(), 1);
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

// The SDK library defines plugin_module_deinit; it holds no counted host
// interface, so neither deinit nor the binding of later calls touches the
// host's count, and later calls still reach the host.
TEST_F(ModuleEntryTest, DeinitLeavesTheHostsCountsAlone) {
    auto& host = Host();
    EXPECT_EQ(host.MainInterfaceReferences(), 1);
    host.CallModuleDeinit();
    host.CallModuleDeinit();
    EXPECT_EQ(host.MainInterfaceReferences(), 1);
    IEventSink* provider = host.PaletteExtension()->QueryEventSink(IID_WebJavaScriptProvider);
    EXPECT_EQ(provider->Release(), 0);
    const IVWUnknown* asUnknown = provider;
    EXPECT_THAT(host.GetRecords().lastReferenceNotices, ElementsAre(asUnknown));
    EXPECT_EQ(host.OverReleases(), 0);
}

}  // namespace
}  // namespace vwtest
