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
    // In bytes, as POSIX file systems count (the units test below has the
    // Windows count).
    for (const auto& c : cases) {
        const std::string fileName = MakeRenderingFileName(ts, c.name, c.cut, NameUnits::kUtf8Bytes);
        EXPECT_EQ(fileName, c.expected) << c.name;
        EXPECT_LE(fileName.size(), c.cut == NameCut::kDirectSave ? 127u : 255u) << c.name;
    }
    EXPECT_EQ(MakeRenderingFileName(ts, name300, NameCut::kSaveAsDefault).size(), 255u);
}

// The save-as default fits the file system's count of a name: 255 bytes on
// POSIX builds, 255 UTF-16 units on Windows, where a letter of two bytes is
// one unit and a character beyond U+FFFF two, never split into a lone half.
TEST(RenderingFileName, SaveAsDefaultIsCutInTheUnitsOfTheFileSystem) {
    const std::string ts = "2024-05-03 14-05-09";
    const auto repeat = [](const std::string& text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += text;
        return out;
    };
    const std::string zhe = "\xD0\x96";            // Cyrillic, two bytes, one unit
    const std::string house = "\xF0\x9F\x8F\xA0";  // U+1F3E0, four bytes, two units
    struct Case {
        std::string name;
        NameUnits units;
        std::string kept;
    };
    const std::vector<Case> cases = {
        // 120 Cyrillic letters: 240 bytes, 120 units; 228 of either are left for the name.
        {repeat(zhe, 120), NameUnits::kUtf8Bytes, repeat(zhe, 114)},
        {repeat(zhe, 120), NameUnits::kUtf16Units, repeat(zhe, 120)},
        {repeat(zhe, 300), NameUnits::kUtf16Units, repeat(zhe, 228)},
        // A pair of units across the cut goes whole: 227 units and one pair is 229.
        {std::string(227, 'a') + house, NameUnits::kUtf16Units, std::string(227, 'a')},
        {std::string(226, 'a') + house + "b", NameUnits::kUtf16Units, std::string(226, 'a') + house},
        {repeat(house, 115), NameUnits::kUtf16Units, repeat(house, 114)},
        // Each ill-formed byte is the one "_" it becomes.
        {std::string(300, '\x80'), NameUnits::kUtf16Units, std::string(228, '_')},
        // ASCII counts alike.
        {std::string(300, 'n'), NameUnits::kUtf16Units, std::string(228, 'n')},
        {std::string(300, 'n'), NameUnits::kUtf8Bytes, std::string(228, 'n')},
    };
    for (const auto& c : cases) {
        const std::string fileName = MakeRenderingFileName(ts, c.name, NameCut::kSaveAsDefault, c.units);
        EXPECT_EQ(fileName, ts + " - " + c.kept + ".jpeg") << c.name.size() << " bytes";
        const std::size_t length = c.units == NameUnits::kUtf16Units ? Utf8ToUtf16(fileName).size() : fileName.size();
        EXPECT_LE(length, 255u);
        EXPECT_TRUE(IsValidUtf8(fileName));
    }
    // A direct save keeps 100 bytes in either count.
    EXPECT_EQ(MakeRenderingFileName(ts, repeat(zhe, 120), NameCut::kDirectSave, NameUnits::kUtf16Units),
              ts + " - " + repeat(zhe, 50) + ".jpeg");
#ifdef _WIN32
    EXPECT_EQ(kBuildNameUnits, NameUnits::kUtf16Units);
#else
    EXPECT_EQ(kBuildNameUnits, NameUnits::kUtf8Bytes);
#endif
    EXPECT_EQ(MakeRenderingFileName(ts, repeat(zhe, 120), NameCut::kSaveAsDefault),
              MakeRenderingFileName(ts, repeat(zhe, 120), NameCut::kSaveAsDefault, kBuildNameUnits));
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
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "____"},  // U+202A..U+202D
        {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "____"},  // U+2066..U+2069
        // The plain direction marks of Arabic and Hebrew names stay: U+200E,
        // U+200F and U+061C, the Arabic letter mark, and before the extension.
        {"\xE2\x80\x8E\xE2\x80\x8F", "\xE2\x80\x8E\xE2\x80\x8F"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\xE2\x80\x8F", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\xE2\x80\x8F"},
        {"\xD8\xA8\xD9\x8A\xD8\xAA\xD8\x9C 2", "\xD8\xA8\xD9\x8A\xD8\xAA\xD8\x9C 2"},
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

// A lone leading separator is relative to the current drive on Windows, and
// the POSIX build (the simulator's) counts it no folder either, so that a
// page passing there passes on Windows.
TEST(PageFolderPath, OnlyWindowsFullPathsCountOnEveryBuild) {
    struct Case {
        std::string path;
        bool full;  // IsWindowsAbsolutePath and IsAbsolutePagePath alike
    };
    const std::vector<Case> cases = {
        // Drive letter, colon and either separator.
        {"C:/Renderings", true},
        {"c:\\Renderings", true},
        {"Z:/", true},
        {"C:\\", true},
        // UNC: two leading separators of either kind.
        {"\\\\server\\share", true},
        {"//server/share", true},
        {"\\/server", true},
        // A lone leading separator.
        {"/home/a/Renderings", false},
        {"/Renderings", false},
        {"/", false},
        {"\\Renderings", false},
        // Relative forms.
        {"", false},
        {".", false},
        {"..", false},
        {"relative/dir", false},
        {"C:relative", false},
        {"C:", false},
        {" C:/x", false},
        {"1:/x", false},
        {"CD:/x", false},
        {"@:/x", false},
        {"\xC3\xA4:/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWindowsAbsolutePath(c.path), c.full) << c.path;
        EXPECT_EQ(IsAbsolutePagePath(c.path), c.full) << c.path;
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

// The text a page names a test folder by: its Windows form. The fakes read
// "C:" on POSIX builds as the machine's root, as the simulated drive reads
// its own root.
std::string PageText(const fs::path& native) {
#ifdef _WIN32
    return native.u8string();
#else
    return "C:" + native.u8string();
#endif
}

// The same folder named without its drive ("/tmp/..." or "\\Users\\..."): a
// place the host would find on the current drive, and no folder to the page.
std::string WithoutDrive(const fs::path& native) {
    const std::string text = native.u8string();
    return text.size() > 1 && text[1] == ':' ? text.substr(2) : text;
}

fs::path FromPageText(const std::string& text) {
#ifndef _WIN32
    if (text.size() > 2 && text.compare(0, 2, "C:") == 0 && text[2] == '/') return fs::u8path(text.substr(2));
#endif
    return fs::u8path(text);
}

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
        return FromPageText(fullPath);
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
    EXPECT_TRUE(FolderExists(host, PageText(base_.path())));
    EXPECT_FALSE(FolderExists(host, PageText(base_.path() / "missing")));
    host.failFromPath = true;
    EXPECT_FALSE(FolderExists(host, PageText(base_.path())));
    host.failFromPath = false;
    host.existsCode = 9;  // a failed query counts as absent
    EXPECT_FALSE(FolderExists(host, PageText(base_.path())));
}

// Texts that name no folder of the user's never reach the host, even where
// the host would find one: "." and ".." exist in its working folder, and the
// fake, like a C-string host, reads a path only up to its NUL.
TEST_F(StoreFolderTest, TextsThatAreNotFullPathsNameNoFolder) {
    const std::string existing = PageText(base_.path());
    const std::vector<std::string> texts = {
        "", ".", "..", "relative/dir", "C:relative",
        existing + std::string(1, '\0') + "zzz",
        std::string(1, '\0') + existing,
        WithoutDrive(base_.path()),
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
    const std::vector<std::string> paths = {"C:/Renderings", "c:\\A/b\\", "\\\\server\\share", "//server/share/"};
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

    const auto given = ResolveRenderingsFolder(vectorworks, PageText(chosen));
    EXPECT_EQ(given.folder, chosen);
    EXPECT_FALSE(given.usedDefault);

    const fs::path defaultFolder = base_.path() / "Tavro" / "cache" / "renderings";
    for (const std::string& requested : {std::string(), PageText(base_.path() / "missing")}) {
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
