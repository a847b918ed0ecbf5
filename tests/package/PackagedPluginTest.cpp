// The plug-ins as they come out of the unpacked packages (never the build
// tree's), loaded by path into the simulated hosts and taken through their
// entry points: what the host sees first, and what it reads from the
// resources the package carries beside or inside the library.

#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "acsim/SimulatedArchicad.h"
#include "vwsim/SimulatedVectorworks.h"

namespace {

namespace fs = std::filesystem;

class Folders {
public:
    Folders() {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("tavro-package-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(Drive());
        fs::create_directories(Base());
    }
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path Drive() const { return root_ / "drive"; }
    // The host keeps its base folder on its own drive.
    fs::path Base() const { return Drive() / "Users" / "base"; }

private:
    fs::path root_;
};

TEST(PackagedVectorworksPlugin, RegistersOpensItsPaletteAndReadsItsPackagedStrings) {
    Folders folders;
    vwsim::SimulatedVectorworks host(TAVRO_PACKAGED_VECTORWORKS, simhost::SimulatedDrive(folders.Drive()),
                                     folders.Base());
    EXPECT_EQ(host.ModuleVersion(), 3000);
    ASSERT_EQ(host.GetRecords().extensions.size(), 2u);
    EXPECT_EQ(host.GetRecords().extensions[0].category, VectorWorks::Extension::GROUPID_ExtensionMenu);
    EXPECT_EQ(host.GetRecords().extensions[1].category, VectorWorks::Extension::GROUPID_ExtensionWebPalettes);

    host.RunMenuCommand();
    ASSERT_TRUE(host.PaletteOpen());
    // Both texts come from TavroPalette.vwr/Strings/ beside the library.
    EXPECT_EQ(host.PaletteTitle(), "Tavro for Vectorworks " TAVRO_VERSION);
    EXPECT_EQ(host.GetRecords().loadedAddresses, std::vector<std::string>{TAVRO_PRODUCTION_ADDRESS});
    host.PageLoaded();
    host.ClearRecords();
    host.CallFunction("tavroIntegrator.registerAppRequest", {});
    ASSERT_EQ(host.GetRecords().scripts.size(), 3u);
    EXPECT_EQ(host.GetRecords().scripts[2], "sessionStorage.setItem('TavroPluginClientVersion', '" TAVRO_VERSION "');");
}

TEST(PackagedArchicadAddOn, DescribesItselfOpensItsPaletteAndReadsItsPackagedResources) {
    Folders folders;
    acsim::SimulatedArchicad host(TAVRO_PACKAGED_ARCHICAD, simhost::SimulatedDrive(folders.Drive()));
    ASSERT_EQ(host.Connect(), NoError);
    const acsim::Describe description = host.CheckEnvironment();
    EXPECT_EQ(description.type, 2);  // APIAddon_Preload
    EXPECT_EQ(description.name, "Quintrel Tavro");
    EXPECT_EQ(description.description, "AI rendering software");
    ASSERT_EQ(host.RegisterInterface(), NoError);
    ASSERT_EQ(host.Initialize(), NoError);

    ASSERT_EQ(host.MenuCommand(), NoError);
    ASSERT_TRUE(host.PaletteVisible());
    EXPECT_EQ(host.PaletteTitle(), "Quintrel Tavro | " TAVRO_VERSION);
    EXPECT_EQ(host.Page().Urls(), std::vector<std::string>{TAVRO_PRODUCTION_ADDRESS});
    host.Page().events.clear();
    const acsim::CallResult result = host.CallFunction("ACAPI", "registerAppRequest", std::nullopt);
    EXPECT_EQ(result.value, nlohmann::json(true));
    ASSERT_EQ(host.Page().Scripts().size(), 3u);
    // 'DATA' 100: inside Tavro.apx on Windows, here the file Tavro.grc names beside Tavro.so.
    EXPECT_EQ(host.Page().Scripts()[2], "sessionStorage.setItem('TavroPluginClientVersion', '" TAVRO_VERSION "');");
}

}  // namespace
