#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "tavro/RenderingStore.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

// --- File names -----------------------------------------------------------------

void SetTimeZone(const char* zone) {
#ifdef _WIN32
    _putenv_s("TZ", zone);
    _tzset();
#else
    setenv("TZ", zone, 1);
    tzset();
#endif
}

TEST(Timestamp, LocalTimeWithLeadingZeros) {
    // 2024-05-03 09:05:03 UTC
    const auto moment = std::chrono::system_clock::from_time_t(1714727103) + std::chrono::milliseconds(999);
    SetTimeZone("UTC0");
    EXPECT_EQ(MakeTimestamp(moment), "2024-05-03 09-05-03");
    SetTimeZone("XYZ-2");  // two hours east of UTC
    EXPECT_EQ(MakeTimestamp(moment), "2024-05-03 11-05-03");
    SetTimeZone("UTC0");
    EXPECT_EQ(MakeTimestamp().size(), 19u);
}

TEST(RenderingFileName, CutsDirectSavesToWholeCharactersOfAtMost100Bytes) {
    const std::string ts = "2024-05-03 14-05-09";
    const std::string name150(150, 'n');
    struct Case {
        std::string name;
        bool cut;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Kitchen view", true, "2024-05-03 14-05-09 - Kitchen view.jpeg"},
        {name150, true, ts + " - " + std::string(100, 'n') + ".jpeg"},   // 127 bytes
        {name150, false, ts + " - " + name150 + ".jpeg"},                 // save-as keeps all
        // "ü" is two bytes; at bytes 100-101 it would be split, so it goes whole.
        {std::string(99, 'a') + "\xC3\xBC" + "zz", true, ts + " - " + std::string(99, 'a') + ".jpeg"},
        {std::string(98, 'a') + "\xC3\xBC" + "zz", true, ts + " - " + std::string(98, 'a') + "\xC3\xBC.jpeg"},
        // A four-byte character across the cut.
        {std::string(97, 'a') + "\xF0\x9F\x8F\xA0", true, ts + " - " + std::string(97, 'a') + ".jpeg"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeRenderingFileName(ts, c.name, c.cut), c.expected) << c.name;
    EXPECT_EQ(MakeRenderingFileName(ts, name150, true).size(), 127u);
}

TEST(RenderingFileName, NameStaysOneComponentInsideTheFolder) {
    const std::string ts = "2024-05-03 14-05-09";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../../outside", ts + " - .._.._outside.jpeg"},
        {"..\\..\\outside", ts + " - .._.._outside.jpeg"},
        {"a/b", ts + " - a_b.jpeg"},
        {"C:x<y>z:\"q\"|?*", ts + " - C_x_y_z__q____.jpeg"},
        {std::string("tab\there\nnul") + '\0' + "x", ts + " - tab_here_nul_x.jpeg"},
    };
    testing::TempFolder folder;
    for (const auto& [name, expected] : cases) {
        for (const bool cut : {true, false}) {
            const std::string fileName = MakeRenderingFileName(ts, name, cut);
            EXPECT_EQ(fileName, expected);
            const fs::path file = folder.path() / fs::u8path(fileName);
            EXPECT_EQ(file.parent_path(), folder.path());
            WriteImageFile("QUJD", file.u8string());
            EXPECT_TRUE(fs::exists(file)) << fileName;
        }
    }
}

TEST(PagePathText, TurnsEveryBackslashIntoSlashAndNothingElse) {
    EXPECT_EQ(PagePath(std::string("C:\\Users\\A\\Renderings")), "C:/Users/A/Renderings");
    EXPECT_EQ(PagePath(std::string("\\\\server\\share\\")), "//server/share/");
    EXPECT_EQ(PagePath(std::string("/home/a/O'Neil ü/")), "/home/a/O'Neil ü/");
}

TEST(StorePaths, RenderingsFolderLiesInTheCacheFolder) {
    EXPECT_EQ(kCachePath, "Tavro/cache");
    EXPECT_EQ(kRenderingsPath, "Tavro/cache/renderings");
}

// --- Folders through fake hosts -------------------------------------------------

// Folders are real directories under a base folder; every host answer can be
// broken on demand.
template <class Base>
class FakeFolders : public Base {
public:
    explicit FakeFolders(fs::path base) : base_(std::move(base)) {}

    std::optional<fs::path> FolderFromPath(const std::string& fullPath) override {
        ++fromPathCalls;
        if (failFromPath) return std::nullopt;
        return fs::u8path(fullPath);
    }
    HostAnswer Exists(const fs::path& folder) override {
        if (existsCode != 0) return {existsCode, false};
        return {0, fs::exists(folder)};
    }
    std::int32_t Create(const fs::path& folder) override {
        if (failCreate.count(folder.filename().u8string())) return 5;
        created.push_back(folder);
        return fs::create_directories(folder) ? 0 : 7;
    }
    std::string FullPath(const fs::path& folder) override { return folder.u8string(); }

    fs::path base_;
    bool failFromPath = false;
    std::int32_t existsCode = 0;
    std::set<std::string> failCreate;  // folder names whose creation fails
    std::vector<fs::path> created;
    int fromPathCalls = 0;
};

class FakeVectorworksFolders : public FakeFolders<VectorworksStoreFolderHost<fs::path>> {
public:
    using FakeFolders::FakeFolders;
    std::optional<fs::path> FolderUnderBase(const std::string& relativePath) override {
        if (noIdentifier) return std::nullopt;
        return base_ / fs::u8path(relativePath);
    }
    bool noIdentifier = false;
};

class FakeArchicadFolders : public FakeFolders<ArchicadStoreFolderHost<fs::path>> {
public:
    using FakeFolders::FakeFolders;
    SpecialFolder BaseFolder() override { return {specialFolderCode, base_}; }
    fs::path Extend(const fs::path& folder, const std::string& relativePath) override {
        return folder / fs::u8path(relativePath);
    }
    std::int32_t specialFolderCode = 0;
};

void ExpectTavroFailure(const std::function<void()>& call, const char* message, int line) {
    try {
        call();
        ADD_FAILURE() << "no failure, expected " << message;
    } catch (const TavroException& error) {
        EXPECT_STREQ(error.what(), message);
        EXPECT_EQ(error.line(), line);
    }
}

class StoreFolderTest : public ::testing::Test {
protected:
    testing::TempFolder base_;
};

TEST_F(StoreFolderTest, VectorworksCreatesTheWholePathInOneCall) {
    FakeVectorworksFolders host(base_.path());
    const auto folder = EnsureStoreFolder(host, kRenderingsPath);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, base_.path() / "Tavro" / "cache" / "renderings");
    EXPECT_TRUE(fs::is_directory(*folder));
    EXPECT_EQ(host.created, std::vector<fs::path>{*folder});
    EnsureStoreFolder(host, kRenderingsPath);  // exists now: nothing more created
    EXPECT_EQ(host.created.size(), 1u);
}

TEST_F(StoreFolderTest, VectorworksFailures) {
    FakeVectorworksFolders checkFails(base_.path());
    checkFails.existsCode = 3;
    ExpectTavroFailure([&] { EnsureStoreFolder(checkFails, kCachePath); },
                       "Error while checking if directory exists on drive.", 71);

    FakeVectorworksFolders createFails(base_.path());
    createFails.failCreate = {"cache"};
    ExpectTavroFailure([&] { EnsureStoreFolder(createFails, kCachePath); },
                       "Error while creating default directory on drive.", 76);

    FakeVectorworksFolders noIdentifier(base_.path());
    noIdentifier.noIdentifier = true;
    EXPECT_FALSE(EnsureStoreFolder(noIdentifier, kCachePath));
    ExpectTavroFailure([&] { ResolveRenderingsFolder(noIdentifier, ""); },
                       "Error finding the default renderings folder.", 1001);
}

TEST_F(StoreFolderTest, ArchicadWalksAndCreatesEveryMissingFolder) {
    fs::create_directories(base_.path() / "Tavro");
    FakeArchicadFolders host(base_.path());
    const fs::path folder = EnsureStoreFolder(host, kRenderingsPath);
    EXPECT_EQ(folder, base_.path() / "Tavro" / "cache" / "renderings");
    EXPECT_EQ(host.created, (std::vector<fs::path>{base_.path() / "Tavro" / "cache", folder}));
}

TEST_F(StoreFolderTest, ArchicadFailuresKeepFoldersCreatedBefore) {
    FakeArchicadFolders noSpecialFolder(base_.path());
    noSpecialFolder.specialFolderCode = -1;
    ExpectTavroFailure([&] { EnsureStoreFolder(noSpecialFolder, kCachePath); },
                       "AppData graphisoft cache folder not found.", 20);

    FakeArchicadFolders createFails(base_.path());
    createFails.failCreate = {"renderings"};
    ExpectTavroFailure([&] { EnsureStoreFolder(createFails, kRenderingsPath); },
                       "AppData graphisoft cache folder could not be created.", 33);
    EXPECT_TRUE(fs::is_directory(base_.path() / "Tavro" / "cache"));
    EXPECT_FALSE(fs::exists(base_.path() / "Tavro" / "cache" / "renderings"));
}

TEST_F(StoreFolderTest, FolderExistsAsksTheHostOnlyForNonEmptyPaths) {
    FakeVectorworksFolders host(base_.path());
    EXPECT_FALSE(FolderExists(host, ""));
    EXPECT_EQ(host.fromPathCalls, 0);
    EXPECT_TRUE(FolderExists(host, base_.path().u8string()));
    EXPECT_FALSE(FolderExists(host, (base_.path() / "missing").u8string()));
    host.failFromPath = true;
    EXPECT_FALSE(FolderExists(host, base_.path().u8string()));
    host.failFromPath = false;
    host.existsCode = 9;  // a failed query counts as absent
    EXPECT_FALSE(FolderExists(host, base_.path().u8string()));
}

TEST_F(StoreFolderTest, ResolveUsesAnExistingFolderElseTheCreatedDefault) {
    const fs::path chosen = base_.path() / fs::u8path("O'Neil ü");
    fs::create_directories(chosen);
    FakeVectorworksFolders vectorworks(base_.path());
    FakeArchicadFolders archicad(base_.path());

    const auto given = ResolveRenderingsFolder(vectorworks, chosen.u8string());
    EXPECT_EQ(given.folder, chosen);
    EXPECT_FALSE(given.usedDefault);

    const fs::path defaultFolder = base_.path() / "Tavro" / "cache" / "renderings";
    for (const std::string& requested : {std::string(), (base_.path() / "missing").u8string()}) {
        const auto vw = ResolveRenderingsFolder(vectorworks, requested);
        EXPECT_EQ(vw.folder, defaultFolder);
        EXPECT_TRUE(vw.usedDefault);
        const auto ac = ResolveRenderingsFolder(archicad, requested);
        EXPECT_EQ(ac.folder, defaultFolder);
        EXPECT_TRUE(ac.usedDefault);
    }
    EXPECT_TRUE(fs::is_directory(defaultFolder));
    EXPECT_EQ(PagePath(vectorworks, defaultFolder), PagePath(defaultFolder.u8string()));
}

}  // namespace
}  // namespace tavro
