// What a careless or hostile page sends, through both real plug-ins in
// tavro-hostsim: texts with U+0000, folders that are not full paths and image
// data that is not text. Each either lands where it must or is refused the
// host's way, and nothing is written where it must not be.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BothHosts.h"

namespace hostsim::testing {
namespace {

using ::testing::EndsWith;
using ::testing::IsEmpty;

const char* const kBase64 = "/9j/4AAQSkZJRgABAQ==";  // the first bytes of a JPEG

class HostilePage : public BothHosts {
protected:
    // Where each host keeps its default renderings folder on the simulated drive.
    std::filesystem::path DefaultRenderings() const { return HostFolder() / "Tavro/cache/renderings"; }

    // Every ".jpeg" anywhere in the workspace: drive, page folders, the
    // simulator's working folder.
    std::vector<std::filesystem::path> Renderings() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(workspace_.Folder()))
            if (entry.path().extension() == ".jpeg") found.push_back(entry.path());
        return found;
    }
};

INSTANTIATE_TEST_SUITE_P(Hosts, HostilePage, ::testing::Values("vectorworks", "archicad"),
                         [](const auto& info) { return info.param; });

TEST_P(HostilePage, NulInImageDataIsNotBase64) {
    std::filesystem::create_directories(workspace_.Root() / "Out");
    nlohmann::json steps = nlohmann::json::array(
        {Failing("saveRenderedImage", {std::string("QUJD\0!!!!", 9), "C:/Out", "nul data"}), kPreviewStep});
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(steps).string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(Errors(run), ::testing::ElementsAre("save rendered image error: attempt to decode a value not in "
                                                    "base64 char set, location: error location unknown"));
    EXPECT_THAT(Renderings(), IsEmpty());
}

// A folder the page names counts only when it is a whole, full path; anything
// else falls back to the default renderings folder, which the page is told.
TEST_P(HostilePage, FoldersThatAreNoFullPathFallBackToTheDefault) {
    std::filesystem::create_directories(workspace_.Root() / "Out");
    std::filesystem::create_directories(workspace_.WorkingFolder() / "relative/dir");
    const std::string requested[] = {std::string("C:/Out\0zzz", 10), ".", "relative/dir", "C:Out"};
    nlohmann::json steps = nlohmann::json::array();
    int index = 0;
    for (const std::string& folder : requested) {
        steps.push_back({{"call", "saveRenderedImage"},
                         {"args", {kBase64, folder, "try " + std::to_string(++index)}}});
    }
    steps.push_back(kPreviewStep);
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(steps).string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(Errors(run), IsEmpty());
    EXPECT_THAT(Names(workspace_.Root() / "Out"), IsEmpty());
    const std::vector<std::string> saved = Names(DefaultRenderings());
    ASSERT_EQ(saved.size(), 4u) << ::testing::PrintToString(saved);
    for (int i = 1; i <= 4; ++i)
        EXPECT_THAT(saved, ::testing::Contains(::testing::EndsWith(" - try " + std::to_string(i) + ".jpeg")));
    EXPECT_EQ(Renderings().size(), 4u) << "a rendering landed outside the default folder";
    EXPECT_THAT(run.done["localStorage"]["renderDirectory"].get<std::string>(), EndsWith("/Tavro/cache/renderings"));
}

TEST_P(HostilePage, NulInANameBecomesAnUnderscore) {
    std::filesystem::create_directories(workspace_.Root() / "Out");
    nlohmann::json steps = nlohmann::json::array(
        {{{"call", "saveRenderedImage"}, {"args", {kBase64, "C:/Out", std::string("a\0b.exe", 7)}}}, kPreviewStep});
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(steps).string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> saved = Names(workspace_.Root() / "Out");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_THAT(saved[0], EndsWith(" - a_b.exe.jpeg"));
}

// Image data that is no text is refused before anything is written; the
// empty text still saves an empty file.
TEST_P(HostilePage, ImageDataThatIsNoTextIsRefused) {
    std::filesystem::create_directories(workspace_.Root() / "Out");
    const nlohmann::json refused[] = {nullptr, 5, true};
    nlohmann::json steps = nlohmann::json::array();
    for (const nlohmann::json& data : refused) {
        steps.push_back(Failing("saveRenderedImage", {data, "C:/Out", "direct"}));
        steps.push_back(Failing("saveRenderingAs", {data, "C:/Out", "as"}));
    }
    // An array or an object where the text belongs: Archicad's own argument
    // reading refuses the shape and the page's promise is rejected.
    for (const nlohmann::json& data : {nlohmann::json::array({"QUJD"}), nlohmann::json::object({{"a", "QUJD"}})}) {
        steps.push_back(Failing("saveRenderedImage", {data, "C:/Out", "direct"}));
        steps.push_back(Failing("saveRenderingAs", {data, "C:/Out", "as"}));
    }
    steps.push_back({{"call", "saveRenderedImage"}, {"args", {"", "C:/Out", "empty"}}});
    steps.push_back(kPreviewStep);
    std::filesystem::path dialogs = workspace_.Dialogs({{"save", nlohmann::json::array({{{"confirm", "C:/Out/chosen.jpeg"}}})}});
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(steps).string(),
                                                   "--dialogs", dialogs.string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string location = Vectorworks() ? "1105" : "403";
    const std::string direct = "save rendered image error: The image data must be base64 text., location: " + location;
    const std::string as = "save selected render error: The image data must be base64 text., location: " + location;
    std::vector<std::string> expected;
    const int reported = Vectorworks() ? 5 : 3;
    for (int i = 0; i < reported; ++i) {
        expected.push_back(direct);
        expected.push_back(as);
    }
    EXPECT_EQ(Errors(run), expected);
    if (!Vectorworks()) {
        for (int step = 6; step < 10; ++step)
            EXPECT_EQ(run.done["results"][step], (nlohmann::json{{"rejected", "Error: Bad cast."}})) << step;
    }
    EXPECT_THAT(run.Log("dialog"), IsEmpty()) << "refused data must not ask where to save it";
    const std::vector<std::string> saved = Names(workspace_.Root() / "Out");
    ASSERT_EQ(saved.size(), 1u) << ::testing::PrintToString(saved);
    EXPECT_THAT(saved[0], EndsWith(" - empty.jpeg"));
    EXPECT_EQ(std::filesystem::file_size(workspace_.Root() / "Out" / saved[0]), 0u);
}

}  // namespace
}  // namespace hostsim::testing
