#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "tavro/RenderingStore.h"
#include "tavro/Utf.h"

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

TEST(Timestamp, LocalTimeOnA24HourClockWithLeadingZeros) {
    SetTimeZone("UTC0");
    struct Case {
        std::time_t utcSeconds;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {1714727103, "2024-05-03 09-05-03"},  // morning
        {1714745109, "2024-05-03 14-05-09"},  // afternoon: a 12-hour clock says 02
        {1714694400, "2024-05-03 00-00-00"},  // midnight: a 12-hour clock says 12
        {1714780799, "2024-05-03 23-59-59"},
    };
    for (const auto& c : cases) {
        // Parts of a second are dropped, never rounded up.
        const auto moment = std::chrono::system_clock::from_time_t(c.utcSeconds) + std::chrono::milliseconds(999);
        EXPECT_EQ(MakeTimestamp(moment), c.expected) << c.utcSeconds;
    }
    SetTimeZone("XYZ-2");  // two hours east of UTC
    EXPECT_EQ(MakeTimestamp(std::chrono::system_clock::from_time_t(1714727103)), "2024-05-03 11-05-03");
    SetTimeZone("UTC0");
    EXPECT_EQ(MakeTimestamp().size(), 19u);
}

TEST(RenderingFileName, CutsByWholeCharactersForEachKindOfSave) {
    const std::string ts = "2024-05-03 14-05-09";
    const std::string name150(150, 'n');
    const std::string name300(300, 'n');
    // Save-as: 255 bytes in all leave 255 - 19 - 3 - 5 = 228 for the name.
    constexpr std::size_t kSaveAsName = 228;
    struct Case {
        std::string name;
        NameCut cut;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Kitchen view", NameCut::kDirectSave, "2024-05-03 14-05-09 - Kitchen view.jpeg"},
        {"Kitchen view", NameCut::kSaveAsDefault, "2024-05-03 14-05-09 - Kitchen view.jpeg"},
        // Direct save: at most 100 bytes of the name.
        {name150, NameCut::kDirectSave, ts + " - " + std::string(100, 'n') + ".jpeg"},  // 127 bytes
        // "ü" is two bytes; at bytes 100-101 it would be split, so it goes whole.
        {std::string(99, 'a') + "\xC3\xBC" + "zz", NameCut::kDirectSave, ts + " - " + std::string(99, 'a') + ".jpeg"},
        {std::string(98, 'a') + "\xC3\xBC" + "zz", NameCut::kDirectSave,
         ts + " - " + std::string(98, 'a') + "\xC3\xBC.jpeg"},
        // A four-byte character across the cut.
        {std::string(97, 'a') + "\xF0\x9F\x8F\xA0", NameCut::kDirectSave, ts + " - " + std::string(97, 'a') + ".jpeg"},
        // Stray continuation bytes are no character to keep whole: the cut
        // stays at the limit and each byte becomes "_".
        {"a" + std::string(150, '\x80'), NameCut::kDirectSave, ts + " - a" + std::string(99, '_') + ".jpeg"},
        // The first 100 bytes of the page's name, even where replacing shortens them.
        {"\xE2\x80\xAE" + name150, NameCut::kDirectSave, ts + " - _" + std::string(97, 'n') + ".jpeg"},
        // Save-as: the whole name when it fits, else the whole component is 255 bytes.
        {name150, NameCut::kSaveAsDefault, ts + " - " + name150 + ".jpeg"},
        {name300, NameCut::kSaveAsDefault, ts + " - " + std::string(kSaveAsName, 'n') + ".jpeg"},
        {std::string(kSaveAsName, 'n'), NameCut::kSaveAsDefault, ts + " - " + std::string(kSaveAsName, 'n') + ".jpeg"},
        {std::string(kSaveAsName - 1, 'a') + "\xE8\xA8\xAD", NameCut::kSaveAsDefault,
         ts + " - " + std::string(kSaveAsName - 1, 'a') + ".jpeg"},
        {std::string(kSaveAsName - 3, 'a') + "\xE8\xA8\xAD" + "b", NameCut::kSaveAsDefault,
         ts + " - " + std::string(kSaveAsName - 3, 'a') + "\xE8\xA8\xAD.jpeg"},
    };
    for (const auto& c : cases) {
        const std::string fileName = MakeRenderingFileName(ts, c.name, c.cut);
        EXPECT_EQ(fileName, c.expected) << c.name;
        EXPECT_LE(fileName.size(), c.cut == NameCut::kDirectSave ? 127u : 255u) << c.name;
    }
    EXPECT_EQ(MakeRenderingFileName(ts, name300, NameCut::kSaveAsDefault).size(), 255u);
}

// Every row holds for both kinds of save, and the file lands in the folder.
TEST(RenderingFileName, NameStaysOneVisibleComponentInsideTheFolder) {
    const std::string ts = "2024-05-03 14-05-09";
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Separators and parent references.
        {"../../outside", ".._.._outside"},
        {"..\\..\\outside", ".._.._outside"},
        {"a/b", "a_b"},
        // Characters Windows refuses.
        {"C:x<y>z:\"q\"|?*", "C_x_y_z__q____"},
        // C0 controls, an embedded NUL and DEL.
        {std::string("tab\there\nnul") + '\0' + "x\x7F", "tab_here_nul_x_"},
        // C1 controls U+0080..U+009F.
        {"a\xC2\x80" "b\xC2\x85" "c\xC2\x9F", "a_b_c_"},
        // Bidirectional marks and controls: "x<RLO>gpj.exe" would show as "xexe.jpg".
        {"x\xE2\x80\xAEgpj.exe", "x_gpj.exe"},
        {"\xE2\x80\x8E\xE2\x80\x8F", "__"},                          // U+200E, U+200F
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "____"},  // U+202A..U+202D
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "____"},  // U+2066..U+2069
        {"\xD8\x9C", "_"},                                           // U+061C, the Arabic letter mark
        // Their neighbours and other valid text stay as they are.
        {"\xC2\xA0\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA", "\xC2\xA0\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
        {"Entw\xC3\xBC" "rfe \xE8\xA8\xAD\xE8\xA8\x88 \xF0\x9F\x8F\xA0", "Entw\xC3\xBC" "rfe \xE8\xA8\xAD\xE8\xA8\x88 \xF0\x9F\x8F\xA0"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // a genuine U+FFFD
        // Each byte outside well-formed UTF-8 becomes one "_".
        {"a\x80" "b", "a_b"},            // stray continuation byte
        {"\xC0\xAF", "__"},              // overlong "/"
        {"\xE0\x80\xAF", "___"},         // overlong "/" in three bytes
        {"\xED\xA0\x80", "___"},         // surrogate
        {"\xF5\x80\x80\x80", "____"},    // beyond U+10FFFF
        {"\xFF", "_"},
        {"ab\xE2\x80", "ab__"},          // a sequence cut short at the end
    };
    testing::TempFolder folder;
    for (const auto& [name, component] : cases) {
        for (const NameCut cut : {NameCut::kDirectSave, NameCut::kSaveAsDefault}) {
            const std::string fileName = MakeRenderingFileName(ts, name, cut);
            EXPECT_EQ(fileName, ts + " - " + component + ".jpeg");
            EXPECT_TRUE(IsValidUtf8(fileName)) << fileName;
            const fs::path file = folder.path() / fs::u8path(fileName);
            EXPECT_EQ(file.parent_path(), folder.path());
            WriteImageFile("QUJD", file.u8string());
            EXPECT_TRUE(fs::exists(file)) << fileName;
        }
    }
}

// --- Page folder paths ----------------------------------------------------------

// The one place that says which build the tests run on.
#ifdef _WIN32
constexpr bool kWindowsBuild = true;
#else
constexpr bool kWindowsBuild = false;
#endif

TEST(PageFolderPath, OnlyFullPathsCount) {
    struct Case {
        std::string path;
        bool windows;  // IsWindowsAbsolutePath, and IsAbsolutePagePath on the Windows build
        bool posix;    // IsAbsolutePagePath on the POSIX build
    };
    const std::vector<Case> cases = {
        // Drive letter, colon and either separator.
        {"C:/Renderings", true, true},
        {"c:\\Renderings", true, true},
        {"Z:/", true, true},
        {"C:\\", true, true},
        // UNC: two leading separators of either kind.
        {"\\\\server\\share", true, true},
        {"//server/share", true, true},
        {"\\/server", true, true},
        // A lone leading separator: rooted on POSIX, relative to the drive on Windows.
        {"/home/a/Renderings", false, true},
        {"/", false, true},
        {"\\Renderings", false, false},
        // Relative forms.
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {"relative/dir", false, false},
        {"C:relative", false, false},
        {"C:", false, false},
        {" C:/x", false, false},
        {"1:/x", false, false},
        {"CD:/x", false, false},
        {"@:/x", false, false},
        {"\xC3\xA4:/x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWindowsAbsolutePath(c.path), c.windows) << c.path;
        EXPECT_EQ(IsAbsolutePagePath(c.path), kWindowsBuild ? c.windows : c.posix) << c.path;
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
        lastPath = fullPath;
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
    std::string lastPath;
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

TEST_F(StoreFolderTest, FolderExistsFollowsTheHostsAnswer) {
    FakeVectorworksFolders host(base_.path());
    EXPECT_TRUE(FolderExists(host, base_.path().u8string()));
    EXPECT_FALSE(FolderExists(host, (base_.path() / "missing").u8string()));
    host.failFromPath = true;
    EXPECT_FALSE(FolderExists(host, base_.path().u8string()));
    host.failFromPath = false;
    host.existsCode = 9;  // a failed query counts as absent
    EXPECT_FALSE(FolderExists(host, base_.path().u8string()));
}

// Texts that name no folder of the user's never reach the host, even where
// the host would find one: "." and ".." exist in its working folder, and the
// fake, like a C-string host, reads a path only up to its NUL.
TEST_F(StoreFolderTest, TextsThatAreNotFullPathsNameNoFolder) {
    const std::string existing = base_.path().u8string();
    const std::vector<std::string> texts = {
        "", ".", "..", "relative/dir", "C:relative",
        existing + std::string(1, '\0') + "zzz",
        std::string(1, '\0') + existing,
    };
    const fs::path defaultFolder = base_.path() / "Tavro" / "cache" / "renderings";
    for (const auto& text : texts) {
        FakeVectorworksFolders vectorworks(base_.path());
        FakeArchicadFolders archicad(base_.path());
        EXPECT_FALSE(FolderExists(vectorworks, text)) << text;
        EXPECT_FALSE(ExistingFolder(archicad, text)) << text;
        const auto vw = ResolveRenderingsFolder(vectorworks, text);
        const auto ac = ResolveRenderingsFolder(archicad, text);
        EXPECT_EQ(vw.folder, defaultFolder);
        EXPECT_TRUE(vw.usedDefault);
        EXPECT_EQ(ac.folder, defaultFolder);
        EXPECT_TRUE(ac.usedDefault);
        EXPECT_EQ(vectorworks.fromPathCalls + archicad.fromPathCalls, 0) << text;
    }
}

TEST_F(StoreFolderTest, FullPathsReachTheHostUnchanged) {
    std::vector<std::string> paths = {"C:/Renderings", "c:\\A/b\\", "\\\\server\\share", "//server/share/"};
    if (!kWindowsBuild) paths.push_back("/home/a/Renderings");
    for (const auto& path : paths) {
        FakeArchicadFolders host(base_.path());
        EXPECT_FALSE(FolderExists(host, path));  // on no drive of this test
        EXPECT_EQ(host.fromPathCalls, 1) << path;
        EXPECT_EQ(host.lastPath, path);
    }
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
