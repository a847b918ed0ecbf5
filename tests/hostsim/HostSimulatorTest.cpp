// Both plug-ins in tavro-hostsim with a real Chromium. Every check reads what
// the page itself holds (its events, localStorage, sessionStorage), reported
// in its "hostsim:done" message, against the files on the simulated drive.

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "SimulatorRun.h"

namespace hostsim::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

const nlohmann::json kPreview = {{"call", "getPreviewImage"}, {"await", "event"}};

class EveryHost : public ::testing::TestWithParam<std::string> {
protected:
    bool Vectorworks() const { return GetParam() == "vectorworks"; }
    Workspace workspace_;
};

INSTANTIATE_TEST_SUITE_P(Hosts, EveryHost, ::testing::Values("vectorworks", "archicad"),
                         [](const auto& info) { return info.param; });

// The first thing anyone runs: the demo page's scripted session through every
// bridge function, a transcript and a screenshot of the palette page.
TEST_P(EveryHost, DemoSessionRunsEveryFunctionAndEndsOk) {
    const std::filesystem::path shot = workspace_.Folder() / "palette.png";
    SimulatorRun run = workspace_.Run(GetParam(), {"--screenshot", shot.string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.done["ok"], true);
    std::set<std::string> called;
    for (const auto& call : run.Log("bridgeCall")) called.insert(call["name"].get<std::string>());
    std::set<std::string> every = {"getPreviewImage",     "saveRenderedImage",      "saveRenderingAs",
                                   "setRenderingsFolder", "openRenderingsFolder",   "openUrlExternalBrowser",
                                   "registerAppRequest"};
    if (Vectorworks()) {
        std::set<std::string> full;
        for (const auto& name : every) full.insert("tavroIntegrator." + name);
        full.insert("tavroIntegrator.updatePlantAssociations");
        every = full;
    }
    EXPECT_EQ(called, every);
    EXPECT_EQ(run.Log("browserOpen").size(), 1u);
    // Three renderings saved (save, save as, save again), each its own file;
    // the failing save is told the host's way, once.
    std::set<std::string> saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.root)) {
        if (entry.path().extension() == ".jpeg") saved.insert(entry.path().string());
    }
    std::set<std::string> written;
    for (const auto& file : run.Log("fileWritten")) {
        if (std::filesystem::path(file["native"].get<std::string>()).extension() == ".jpeg") {
            written.insert(file["native"].get<std::string>());
        }
    }
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_EQ(written, saved);
    const std::string badSave =
        "save rendered image error: attempt to decode a value not in base64 char set, location: error location unknown";
    if (Vectorworks()) {
        ASSERT_EQ(run.done["domainErrors"].size(), 1u) << run.done;
        EXPECT_EQ(run.done["domainErrors"][0], badSave);
    } else {
        ASSERT_EQ(run.Log("report").size(), 1u) << run.transcript["log"];
        EXPECT_EQ(run.Log("report")[0]["text"], badSave);
        EXPECT_THAT(run.done["domainErrors"], IsEmpty());
    }
    EXPECT_GT(DistinctColours(shot), 16u) << "the palette page's screenshot is blank";
    // Chromium's crash reports and caches stay in its profile, not in $HOME.
    EXPECT_TRUE(std::filesystem::is_empty(workspace_.HomeFolder()));
    const auto& palette = run.transcript["palette"];
    if (Vectorworks()) {
        EXPECT_EQ(palette["width"], 1640);
        EXPECT_EQ(palette["height"], 1000);
    }
    EXPECT_THAT(workspace_.LeftProfiles(), IsEmpty());
    EXPECT_EQ(SchemaViolations(workspace_.TranscriptFile()), "");
}

// The event's array is plain bytes the page can turn into a Uint8Array, equal
// to the PNG file the simulated export left on the drive.
TEST_P(EveryHost, PreviewEventHoldsTheExportedPngBytes) {
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(nlohmann::json::array({kPreview})).string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.done["images"].size(), 1u);
    const nlohmann::json& image = run.done["images"][0];
    EXPECT_EQ(image["uint8Equal"], true);
    std::vector<nlohmann::json> exports = run.Log("viewExport");
    ASSERT_EQ(exports.size(), 1u);
    // The host names the export's file in Windows form.
    const std::string path = exports[0]["path"].get<std::string>();
    ASSERT_THAT(path, ::testing::StartsWith("C:\\Users\\designer\\AppData\\Roaming\\"));
    std::string relative = path.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::vector<unsigned char> png = ReadBytes(run.root / relative);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(Hex({png.begin(), png.begin() + 8}), "89504e470d0a1a0a");
    EXPECT_EQ(image["hex"], Hex(png));
    EXPECT_EQ(run.done["simulatorGlobals"], nlohmann::json::array());
}

// A user who moves the camera: with --view-changing each preview is another
// picture of the same size, and the transcript says so and numbers them.
TEST_P(EveryHost, AChangingViewIsAnotherPictureAtEveryExport) {
    const struct {
        std::vector<std::string> arguments;
        bool changing;
    } rows[] = {
        {{}, false},
        {{"--view-changing"}, true},
        {{"--view-changing", "--view-noise", "--view", "64x48"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.empty() ? "unchanging" : row.arguments.back());
        Workspace workspace;
        std::vector<std::string> arguments = {"--page-dir", workspace.ProbePage({kPreview, kPreview, kPreview}).string()};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        SimulatorRun run = workspace.Run(GetParam(), arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_EQ(run.done["images"].size(), 3u);
        std::set<std::string> pictures;
        for (const auto& image : run.done["images"]) {
            // Vectorworks exports the PNG itself; Archicad converts each
            // changed TIFF anew, and that PNG's length may move a little.
            if (Vectorworks()) {
                EXPECT_EQ(image["hex"].get<std::string>().size(), run.done["images"][0]["hex"].get<std::string>().size());
            }
            pictures.insert(image["hex"].get<std::string>());
        }
        EXPECT_EQ(pictures.size(), row.changing ? 3u : 1u);
        EXPECT_EQ(run.transcript.contains("viewChanging"), row.changing);
        std::vector<nlohmann::json> numbers;
        for (const auto& record : run.Log("viewExport")) numbers.push_back(record.value("picture", nlohmann::json()));
        const std::vector<nlohmann::json> expected =
            row.changing ? std::vector<nlohmann::json>{1, 2, 3} : std::vector<nlohmann::json>(3, nullptr);
        EXPECT_EQ(numbers, expected);
        if (!Vectorworks()) {
            // Archicad converts the first picture in full, and resumes that
            // PNG for each changed one after it.
            std::vector<bool> resumed;
            for (const auto& conversion : run.Log("pictureConversion")) resumed.push_back(conversion.contains("resumedAtRow"));
            const std::vector<bool> expectedResumed =
                row.changing ? std::vector<bool>{false, true, true} : std::vector<bool>(3, false);
            EXPECT_EQ(resumed, expectedResumed);
        }
        EXPECT_EQ(SchemaViolations(workspace.TranscriptFile()), "");
    }
}

TEST(BothHosts, PreviewEventObjectsAreDeepEqualForTheSameDrawing) {
    std::string objects[2];
    int index = 0;
    for (const char* mode : {"vectorworks", "archicad"}) {
        Workspace workspace;
        SimulatorRun run = workspace.Run(mode, {"--page-dir", workspace.ProbePage(nlohmann::json::array({kPreview})).string(), "--view", "40x30"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_EQ(run.done["images"].size(), 1u);
        objects[index++] = run.done["images"][0]["json"];
    }
    EXPECT_THAT(objects[0], HasSubstr("{\"action\":\"BaseImageChanged\",\"payload\":{\"image\":[137,80,78,71,"));
    EXPECT_EQ(objects[0], objects[1]);
}

// Archicad converts every picture; its cache of the unchanged view's PNG is
// used only when asked for by name, and the transcript says so. The page
// gets the same bytes either way.
TEST(Archicad, ThePictureCacheIsAskedForByNameAndRecorded) {
    const struct {
        std::vector<std::string> arguments;
        bool recorded;                // the transcript's "pictureCache"
        std::vector<bool> fromCache;  // of the two previews' conversions
    } rows[] = {
        {{}, false, {false, false}},
        {{"--picture-cache"}, true, {false, true}},
    };
    std::vector<std::string> images;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.recorded ? "with --picture-cache" : "without it");
        Workspace workspace;
        std::vector<std::string> arguments = {"--page-dir", workspace.ProbePage({kPreview, kPreview}).string()};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        SimulatorRun run = workspace.Run("archicad", arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.transcript.contains("pictureCache"), row.recorded);
        std::vector<bool> fromCache;
        for (const auto& conversion : run.Log("pictureConversion")) fromCache.push_back(conversion["fromCache"]);
        EXPECT_EQ(fromCache, row.fromCache);
        ASSERT_EQ(run.done["images"].size(), 2u);
        EXPECT_EQ(run.done["images"][0]["hex"], run.done["images"][1]["hex"]);
        images.push_back(run.done["images"][1]["hex"]);
        EXPECT_EQ(SchemaViolations(workspace.TranscriptFile()), "");
    }
    EXPECT_EQ(images[0], images[1]);
}

TEST_P(EveryHost, RenderDirectoryHoldsTheChosenFolderExactly) {
    struct Case {
        const char* chosen;     // the folder dialog's answer
        const char* underRoot;  // what the page must hold, after the root
    };
    const Case cases[] = {
        {"C:/Renderings/Tom's renders", "/Renderings/Tom's renders"},
        // A backslash in a folder name reaches the page as "/".
        {"C:/Renderings/back\\slash", "/Renderings/back/slash"},
        {"C:/My Renderings/with  two spaces", "/My Renderings/with  two spaces"},
        {"C:/Renderings/Ærø Über ñandú 東京", "/Renderings/Ærø Über ñandú 東京"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        nlohmann::json steps = nlohmann::json::array(
            {{{"call", "setRenderingsFolder"}, {"args", {""}}, {"await", "renderDirectory"}}});
        std::filesystem::path dialogs = workspace_.Dialogs({{"folder", nlohmann::json::array({{{"confirm", c.chosen}}})}});
        SimulatorRun run = workspace_.Run(
            GetParam(), {"--page-dir", workspace_.ProbePage(steps).string(), "--dialogs", dialogs.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The host's Windows form, its backslashes turned into "/" by the plug-in.
        EXPECT_EQ(run.done["localStorage"]["renderDirectory"], std::string("C:") + c.underRoot);
    }
}

// Without a usable folder the page is told the default one, exactly as it
// would be on Windows; the rendering is in it, and nothing is off the drive.
TEST_P(EveryHost, RenderDirectoryOfTheDefaultFolderIsItsWindowsForm) {
    nlohmann::json steps = nlohmann::json::array(
        {{{"call", "saveRenderedImage"}, {"args", {"QUJD", "relative/dir", "x"}}, {"await", "renderDirectory"}}});
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(steps).string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string base = Vectorworks() ? "Users/designer/AppData/Roaming/Nemetschek/Vectorworks/2025"
                                           : "Users/designer/AppData/Roaming/GRAPHISOFT/Archicad 28";
    EXPECT_EQ(run.done["localStorage"]["renderDirectory"], "C:/" + base + "/Tavro/cache/renderings");
    const std::filesystem::path folder = run.root / base / "Tavro/cache/renderings";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    const auto written = run.Log("fileWritten");
    ASSERT_FALSE(written.empty());
    for (const auto& file : written) {
        EXPECT_FALSE(file.contains("outsideDrive")) << file;
        EXPECT_THAT(file["path"].get<std::string>(), ::testing::StartsWith("C:/Users/designer/AppData/")) << file;
    }
    EXPECT_THAT(run.output, ::testing::Not(HasSubstr("outside the simulated drive")));
}

TEST_P(EveryHost, SessionStorageHoldsTheThreeRegistrationValues) {
    nlohmann::json steps = nlohmann::json::array({{{"call", "registerAppRequest"}}, kPreview});
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(steps).string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    const nlohmann::json& stored = run.done["sessionStorage"];
    ASSERT_EQ(stored.size(), 3u) << stored;
    EXPECT_EQ(stored["ParentAppVersion"], Vectorworks() ? "VW 2025" : "Archicad 28");
    EXPECT_EQ(stored["ParentAppOS"], "Windows");
    // The project version: from the palette name in Vectorworks, from DATA 100 in Archicad.
    EXPECT_EQ(stored["TavroPluginClientVersion"], "2.0.0.2");
}

TEST_P(EveryHost, BadBase64SaveReportsTheExactTextAndWritesNoFile) {
    std::filesystem::create_directories(workspace_.Root() / "Out");
    const std::string text =
        "save rendered image error: attempt to decode a value not in base64 char set, location: error location unknown";
    nlohmann::json steps =
        nlohmann::json::array({{{"call", "saveRenderedImage"}, {"args", {"QUJDR", "C:/Out", "broken"}}}, kPreview});
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(steps).string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    if (Vectorworks()) {
        ASSERT_GE(run.done["events"].size(), 1u);
        EXPECT_EQ(run.done["events"][0], (nlohmann::json{{"action", "DomainError"}, {"payload", text}}));
    } else {
        ASSERT_EQ(run.Log("report").size(), 1u);
        EXPECT_EQ(run.Log("report")[0]["text"], text);
        EXPECT_EQ(run.Log("report")[0]["alert"], true);
        EXPECT_EQ(run.done["results"][0], (nlohmann::json{{"value", true}}));
    }
    EXPECT_TRUE(std::filesystem::is_empty(workspace_.Root() / "Out"));
}

TEST_P(EveryHost, SavedRenderingsLandWithTheirNamesAndBytes) {
    std::filesystem::create_directories(workspace_.Root() / "Out");
    const std::string base64 = "/9j/4AAQSkZJRgABAQ==";  // the first bytes of a JPEG
    const std::vector<unsigned char> bytes = {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a,
                                              0x46, 0x49, 0x46, 0x00, 0x01, 0x01};
    const std::string folder = "C:\\Out";
    nlohmann::json steps =
        nlohmann::json::array({{{"call", "saveRenderedImage"}, {"args", {base64, folder, "Kitchen at dusk"}}},
                               {{"call", "saveRenderingAs"}, {"args", {base64, folder, "Kitchen at dusk"}}},
                               kPreview});
    std::filesystem::path dialogs = workspace_.Dialogs({{"save", nlohmann::json::array({{{"confirm", "C:/Out/chosen.jpeg"}}})}});
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(steps).string(),
                                                   "--dialogs", dialogs.string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(workspace_.Root() / "Out")) {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(Sha256Hex(ReadBytes(entry.path())), Sha256Hex(bytes)) << entry.path();
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_THAT(names[0], ::testing::MatchesRegex(".* - Kitchen at dusk\\.jpeg"));
    EXPECT_EQ(names[1], "chosen.jpeg");
    // Both hosts record the save dialog alike: the folder it opens in and the
    // bare name it presets, the answer as the host handed it over, all in
    // the host's Windows form.
    const std::vector<nlohmann::json> shown = run.Log("dialog");
    ASSERT_EQ(shown.size(), 1u) << run.transcript["log"];
    EXPECT_EQ(shown[0]["dialog"], "save");
    EXPECT_EQ(shown[0]["folder"], "C:\\Out");
    EXPECT_EQ(shown[0]["fileName"], names[0]);
    EXPECT_EQ(shown[0]["answer"], (nlohmann::json{{"confirm", "C:\\Out\\chosen.jpeg"}}));
    // The transcript names the same files with the same hashes.
    std::set<std::string> recorded;
    for (const auto& file : run.Log("fileWritten")) {
        if (file["path"].get<std::string>().rfind("C:/Out/", 0) == 0) {
            EXPECT_EQ(file["sha256"], Sha256Hex(bytes));
            recorded.insert(file["path"].get<std::string>().substr(7));
        }
    }
    EXPECT_EQ(recorded, std::set<std::string>(names.begin(), names.end()));
}

// The transcript's peak memory is the simulator's own: a caller that holds
// much memory when it starts a session (a benchmark with its scripts) does
// not count, as it did while it was read from getrusage.
TEST(Simulator, PeakMemoryIsTheSimulatorsOwnNotItsCallers) {
    std::vector<char> held(std::size_t{256} << 20);
    for (std::size_t i = 0; i < held.size(); i += 4096) held[i] = static_cast<char>(i / 4096 + 1);
    Workspace workspace;
    SimulatorRun run = workspace.Run("vectorworks", {"--page-dir", workspace.ProbePage(nlohmann::json::array()).string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const long peakKiB = run.transcript["peakMemoryKiB"].get<long>();
    EXPECT_GT(peakKiB, 1024);
    EXPECT_LT(peakKiB, 128 << 10) << "the caller's 256 MiB counted as the simulator's";
    EXPECT_EQ(held[8192], 3);  // touched before the session, still held after it
}

// The ways a session fails: each exits non-zero, says why, and leaves no
// browser profile behind.
TEST(Simulator, FailedSessionsSayWhyAndLeaveNoBrowser) {
    struct Case {
        const char* what;
        const char* mode;
        std::string html;
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        // The page's own reason: a reason, why or message member, or else the whole object.
        {"page reports failure", "archicad", "<script>console.log('hostsim:done {\"ok\": false}')</script>", {}, 1,
         "archicad session failed: the page ended the session with ok: false: {\"ok\":false}\n"},
        {"page gives a reason", "archicad",
         "<script>console.log('hostsim:done {\"ok\": false, \"count\": 2, \"reason\": \"no preview arrived\"}')</script>",
         {}, 1, "ok: false: no preview arrived\n"},
        {"page says why", "vectorworks",
         "<script>console.log('hostsim:done {\"ok\": false, \"why\": {\"step\": 3}}')</script>", {}, 1,
         "ok: false: {\"step\":3}\n"},
        {"page gives a message", "archicad",
         "<script>console.log('hostsim:done {\"ok\": false, \"message\": \"東京 failed\"}')</script>", {}, 1,
         "ok: false: 東京 failed\n"},
        {"uncaught page error", "archicad",
         "<script>window.addEventListener('load', () => { throw new Error('kaputt'); })</script>", {}, 2,
         "uncaught Error: kaputt"},
        {"no done message", "archicad", "<p>quiet</p>", {"--timeout", "3"}, 2,
         "no \"hostsim:done\" message from the page within 3 seconds"},
        {"production address offline", "archicad", "<p>never served</p>", {"--no-marker", "--offline", "--timeout", "20"},
         2, "without the development marker C:/tavro-dev-environment the palette loads the production address"},
        {"plug-in crashes", "vectorworks", "<p>never reached</p>", {"--plugin", TAVRO_CRASHING_PLUGIN}, 128 + SIGSEGV,
         "tavro-hostsim: crashed (Segmentation fault) while loading the plug-in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace workspace;
        std::vector<std::string> arguments = {"--page-dir", workspace.Page(c.html).string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SimulatorRun run = workspace.Run(c.mode, arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_THAT(run.output, HasSubstr(c.says));
        EXPECT_THAT(workspace.LeftProfiles(), IsEmpty());
        if (run.exitCode < 128) {
            EXPECT_EQ(SchemaViolations(workspace.TranscriptFile()), "");
        }
    }
}

// A dialogs file that cannot be used is a usage error found before anything
// starts: exit 64 and a message naming the file and the place in it.
TEST(Simulator, BadDialogsFilesAreUsageErrors) {
    struct Case {
        const char* what;
        const char* content;  // null: no such file
        std::string says;     // after the file's name
    };
    const Case cases[] = {
        {"missing file", nullptr, ": cannot read the dialogs file"},
        {"malformed JSON", R"({"folder": [)", ": not valid JSON at byte 13"},
        {"wrongly shaped", R"(["C:/Renderings"])", ": the dialogs file holds one JSON object"},
        {"unknown kind", R"({"print": []})", ": unknown dialog kind \"print\" (save, folder, open)"},
        {"bad entry", R"({"save": [{"cancel": true}, {"confirm": true}]})", ": save[1]: confirm takes one path text"},
        {"relative place", R"({"folder": [{"confirm": "relative/dir"}]})",
         ": folder[0]: confirm names places under C:/ or C:\\ (the simulated drive), not \"relative/dir\""},
        {"native place", R"({"open": [{"confirm": ["C:/R/a.jpeg", "/etc/passwd"]}]})",
         ": open[0]: confirm names places under C:/ or C:\\ (the simulated drive), not \"/etc/passwd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace workspace;
        const std::filesystem::path file = workspace.Folder() / "dialogs.json";
        if (c.content != nullptr) std::ofstream(file) << c.content;
        SimulatorRun run = workspace.Run("archicad", {"--page-dir", workspace.Page("<p>never</p>").string(),
                                                      "--dialogs", file.string()});
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_THAT(run.output, HasSubstr("tavro-hostsim: " + file.string() + c.says + "\n"));
        EXPECT_THAT(run.output, ::testing::Not(HasSubstr("simulated drive C: is")));
        EXPECT_THAT(workspace.LeftProfiles(), IsEmpty());
        EXPECT_FALSE(std::filesystem::exists(workspace.Folder() / "relative")) << "nothing was written";
    }
}

// The simulator's own files are native paths: a name beginning with C:
// could mean the simulated drive, so it is refused before anything starts.
TEST(Simulator, OwnFilesNamedOnDriveCAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"--transcript", "C:\\t.json"},
        {"--screenshot", "C:/s.png"},
        {"--transcript", "c:t.json"},
    };
    for (const auto& [flag, name] : cases) {
        SCOPED_TRACE(std::string(flag) + " " + name);
        Workspace workspace;
        SimulatorRun run = workspace.Run("vectorworks", {"--page-dir", workspace.Page("<p>never</p>").string(),
                                                         flag, name});
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_THAT(run.output, HasSubstr(std::string("tavro-hostsim: ") + flag + " " + name +
                                          " is ambiguous: the simulator's own files take a native path, not one "
                                          "on the simulated drive C: (for a file there, give its place under "
                                          "--root)\n"));
        EXPECT_THAT(run.output, ::testing::Not(HasSubstr("simulated drive C: is")));
        EXPECT_THAT(workspace.LeftProfiles(), IsEmpty());
        EXPECT_TRUE(std::filesystem::is_empty(workspace.WorkingFolder())) << "nothing was written";
    }
}

TEST(Simulator, EndedMidSessionItTakesChromiumWithIt) {
    Workspace workspace;
    int pid = workspace.Start("vectorworks", {"--page-dir", workspace.Page("<p>waiting</p>").string()});
    std::vector<std::filesystem::path> profiles;
    for (int wait = 0; wait < 400 && profiles.empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        profiles = workspace.LeftProfiles();
    }
    ASSERT_EQ(profiles.size(), 1u) << "Chromium never started";
    for (int wait = 0; wait < 200 && ProcessesMentioning(profiles[0].string()).empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(ProcessesMentioning(profiles[0].string()).empty());

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);

    EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0);
    EXPECT_THAT(ProcessesMentioning(profiles[0].string()), IsEmpty());
    EXPECT_THAT(workspace.LeftProfiles(), IsEmpty());
}

}  // namespace
}  // namespace hostsim::testing
