// A whole session's scripts, run in a JavaScript engine: the page must end
// up with what the Vectorworks plug-in gives it for the same image.

#include "ArchicadTest.h"
#include "PageScriptEvaluator.h"
#include "tavro/PageBridge.h"
#include "tavro/RenderingStore.h"

namespace tavro::testing {
namespace {

class Session : public ArchicadTest {};

TEST_F(Session, PageSeesTheSameImageEventAsFromVectorworksAndTheStoredValues) {
    OpenPalette();
    std::filesystem::create_directories(Drive("Chosen"));  // a folder dialog picks a folder that is there
    Controls().fileDialogs = [](const DG::FileDialogRequest&) { return acsim::ConfirmFolder("C:/Chosen"); };
    host.CallFunction("ACAPI", "registerAppRequest", std::nullopt);
    host.CallFunction("ACAPI", "getPreviewImage", std::nullopt);
    host.CallFunction("ACAPI", "setRenderingsFolder", json(""));
    host.CallFunction("ACAPI", "saveRenderedImage", json::array({"QUJD", "C:/Missing", "x"}));
    ASSERT_TRUE(Records().reports.empty());

    const auto png = ReadBytes(CacheFolder() / "tavro_archicad_image.png");
    const auto page = EvaluatePageScripts(Scripts());
    const auto vectorworks = EvaluatePageScripts({MakeVectorworksImageEventScript(png)});
    EXPECT_TRUE(page.errors.empty());
    ASSERT_EQ(page.events.size(), 1u);
    EXPECT_EQ(page.events[0], vectorworks.events.at(0));
    EXPECT_EQ(page.events[0]["payload"]["image"].size(), png.size());
    EXPECT_EQ(page.sessionStorage,
              (json{{"ParentAppVersion", "Archicad 28"}, {"ParentAppOS", "Windows"}, {"TavroPluginClientVersion", "2.0.0.2"}}));
    EXPECT_EQ(page.localStorage, (json{{"renderDirectory", PagePath(HostText(DefaultRenderings()))}}));
}

}  // namespace
}  // namespace tavro::testing
