// The five rendering commands: direct save, save as, choosing the renderings
// folder, opening its documents, and opening addresses.

#include <ctime>

#include "ArchicadTest.h"
#include "OpenedDocuments.h"
#include "tavro/PageBridge.h"
#include "tavro/RenderingStore.h"

namespace tavro::testing {
namespace {

// Length of a timestamp such as "2024-05-03 14-05-09": ten characters of date, a space and eight
// of time. The helpers below cut exactly this much, so a change to the timestamp's format has to
// change this number too.
constexpr std::size_t kTimestampLength = 19;

// The file name without its 19-character timestamp.
std::string Untimed(const fs::path& file) { return file.filename().u8string().substr(kTimestampLength); }
// The same for a path in the host's form, as dialogs record it. In both overloads `substr` throws
// `std::out_of_range` when a name is shorter than the timestamp, so a badly named file fails the
// test instead of comparing as empty.
std::string Untimed(const std::string& hostText) { return NameOf(hostText).substr(kTimestampLength); }

// A point in time from local calendar values, with the month counted from 1. The test machine's
// own time zone applies, so the expected names hold in whatever zone the tests run.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    // `std::tm` counts years from 1900 and months from 0: May 2024 is stored as 124 and 4.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets `mktime` find out whether daylight saving applies on that date. With
    // 0, a summer time such as 3 May could come out an hour off in zones that have it.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// A text of one NUL character. It is built by count because the literal "\0" converted to a string
// ends at its first character and gives an empty text.
const std::string kNul(1, '\0');

// Fixture with an open palette, an empty script log and a stopped clock. Tests arrange the host
// through `Controls()`, run a command with `Call`, then look at the files on the simulated drive
// and at `Records()`, `Reports()` and `Scripts()`.
class RenderingCommands : public ArchicadTest {
protected:
    // The page is told the host's name of the folder, with "/" for "\\".
    std::string RenderDirectoryScript(const fs::path& folder) {
        // Built with the add-on's own script maker and key, so these comparisons check which
        // folder is told and not the script's wording. ThePageKeepsWindowsFormFolders spells the
        // wording out.
        return MakeStorageScript(Storage::kLocalStorage, kRenderDirectoryKey, PagePath(HostText(folder)));
    }
    void SetUp() override {
        // The base fixture is set up before the palette opens, and the events are cleared last, so
        // that `Scripts()` holds only what the test's own calls ran.
        ArchicadTest::SetUp();
        OpenPalette();
        host.Page().events.clear();
        // Two saves in one test share their second unless a test moves the clock.
        Controls().time = LocalTime(2024, 5, 3, 14, 5, 9);
    }
    // Gives this same answer to each later dialog until it is called again. The lambda keeps its
    // own copy, so the argument need not outlive the call.
    void Answer(DG::FileDialogAnswer answer) {
        Controls().fileDialogs = [answer](const DG::FileDialogRequest&) { return answer; };
    }
};

// --- saveRenderedImage ------------------------------------------------------------

TEST_F(RenderingCommands, SaveIntoAnExistingFolderRunsNoScript) {
    fs::create_directories(Drive("Renderings"));
    // The same folder in both spellings: the page keeps "/" while the host names folders with
    // "\\".
    for (const char* folder : {"C:/Renderings", "C:\\Renderings"}) {
        // With the clock stopped both passes produce the same file name. Without emptying the
        // folder, the first pass's file would hide a second pass that wrote nothing.
        fs::remove_all(Drive("Renderings"));
        fs::create_directories(Drive("Renderings"));
        // "QUJD" is base64 for the three bytes "ABC", which the assertion below reads back.
        Call("saveRenderedImage", json::array({"QUJD", folder, "Kitchen view"}));
        const auto files = FilesIn(Drive("Renderings"));
        ASSERT_EQ(files.size(), 1u) << folder;
        EXPECT_EQ(Untimed(files[0]), " - Kitchen view.jpeg");
        const auto bytes = ReadBytes(files[0]);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ABC");
    }
    EXPECT_TRUE(Scripts().empty());
    EXPECT_TRUE(Records().reports.empty());
    // The default folder is not made when the page's own folder can be used.
    EXPECT_FALSE(fs::exists(DefaultRenderings()));
}

TEST_F(RenderingCommands, SaveWithoutAUsableFolderUsesTheDefaultAndTellsThePage) {
    // No folder at all and a folder that is not there take the same way out: the image goes to the
    // default folder, and one script gives the page that folder to keep.
    for (const char* folder : {"", "C:/Missing"}) {
        host.Page().events.clear();
        Call("saveRenderedImage", json::array({"QUJD", folder, "x"}));
        EXPECT_EQ(Scripts(), std::vector<std::string>{RenderDirectoryScript(DefaultRenderings())}) << folder;
    }
    // Both passes saved "x" at 14:05:09, so the second wrote over the first. The missing folder
    // itself is not created.
    EXPECT_EQ(FilesIn(DefaultRenderings()).size(), 1u) << "the same name within a second replaces the file";
    EXPECT_FALSE(fs::exists(Drive("Missing")));
}

// Both commands name renderings by the host's clock: local time, 24-hour
// hours, whole seconds, leading zeros.
TEST_F(RenderingCommands, RenderingsAreNamedByTheHostsLocalTime) {
    using std::chrono::milliseconds;
    // The pair 14 and 09 tells 24-hour from 12-hour clocks and checks the leading zero; noon must
    // be 12 and midnight 00. The last row has 999 milliseconds past 23:59:59: rounding would name
    // it 2025-01-01 00-00-00, cutting keeps 2024-12-31 23-59-59.
    const struct {
        std::chrono::system_clock::time_point time;
        const char* timestamp;
    } rows[] = {
        {LocalTime(2024, 5, 3, 14, 5, 9), "2024-05-03 14-05-09"},
        {LocalTime(2024, 5, 3, 9, 5, 3), "2024-05-03 09-05-03"},
        {LocalTime(2024, 5, 3, 12, 0, 0), "2024-05-03 12-00-00"},
        {LocalTime(2025, 1, 1, 0, 0, 0), "2025-01-01 00-00-00"},
        {LocalTime(2024, 12, 31, 23, 59, 59) + milliseconds(999), "2024-12-31 23-59-59"},
    };
    fs::create_directories(Drive("R"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.timestamp);
        // A fresh folder for each row, so that the single file found is the one this row's time
        // named.
        fs::remove_all(Drive("R"));
        fs::create_directories(Drive("R"));
        Controls().time = row.time;
        Call("saveRenderedImage", json::array({"QUJD", "C:/R", "x"}));
        const auto files = FilesIn(Drive("R"));
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename().u8string(), std::string(row.timestamp) + " - x.jpeg");

        // The dialog is cancelled by default, so no second file appears. The name is taken from
        // what the command proposed to the dialog.
        Call("saveRenderingAs", json::array({"QUJD", "C:/R", "x"}));
        EXPECT_EQ(NameOf(*Records().dialogs.back().selectedFile), std::string(row.timestamp) + " - x.jpeg");
    }
}

TEST_F(RenderingCommands, SameNameInTheSameSecondReplacesALaterSecondAddsAFile) {
    fs::create_directories(Drive("R"));
    Call("saveRenderedImage", json::array({"QUJD", "C:/R", "x"}));
    // "QUI=" is base64 for "AB", one byte shorter than the first image. Had the file been
    // overwritten without being cut, a "C" would remain at its end.
    Call("saveRenderedImage", json::array({"QUI=", "C:/R", "x"}));
    auto files = FilesIn(Drive("R"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ReadBytes(files[0]), (std::vector<std::uint8_t>{'A', 'B'}));

    *Controls().time += std::chrono::seconds(1);
    // One second later the name ends in 14-05-10 before the " - x.jpeg" part, so it no longer
    // meets the earlier file.
    Call("saveRenderedImage", json::array({"QUJD", "C:/R", "x"}));
    EXPECT_EQ(FilesIn(Drive("R")).size(), 2u);
}

// The space makes "QU JD" invalid base64. The folder is resolved and told to the page before the
// image is decoded, so the script has already run when the error comes, but no file is left
// behind.
TEST_F(RenderingCommands, ScriptRunsBeforeTheImageFailsToDecode) {
    Call("saveRenderedImage", json::array({"QU JD", "", "x"}));
    EXPECT_EQ(Scripts(), std::vector<std::string>{RenderDirectoryScript(DefaultRenderings())});
    EXPECT_TRUE(FilesIn(DefaultRenderings()).empty());
    EXPECT_EQ(Reports(), std::vector<std::string>{"save rendered image error: attempt to decode a value not in base64 "
                                                  "char set, location: error location unknown"});
}

TEST_F(RenderingCommands, DirectSaveCutsTheNameTo100BytesSaveAsKeepsItWhole) {
    const std::string name(150, 'n');
    fs::create_directories(Drive("R"));
    Call("saveRenderedImage", json::array({"QUJD", "C:/R", name}));
    const auto files = FilesIn(Drive("R"));
    ASSERT_EQ(files.size(), 1u);
    // 19 for the timestamp, 3 for " - ", 100 of the 150 letters and 5 for ".jpeg" make 127.
    EXPECT_EQ(files[0].filename().u8string().size(), 127u);
    EXPECT_EQ(Untimed(files[0]), " - " + name.substr(0, 100) + ".jpeg");

    // The proposed name keeps all 150 letters: the limit belongs to the direct save, where the
    // user gets no chance to change the name.
    Call("saveRenderingAs", json::array({"QUJD", "C:/R", name}));
    ASSERT_EQ(Records().dialogs.size(), 1u);
    EXPECT_EQ(Untimed(*Records().dialogs[0].selectedFile), " - " + name + ".jpeg");
}

// --- saveRenderingAs ------------------------------------------------------------------

TEST_F(RenderingCommands, SaveAsDialogStartsInTheResolvedFolderWithTheDefaultName) {
    fs::create_directories(Drive("R"));
    const struct {
        const char* folder;
        fs::path expected;
    } cases[] = {{"C:/R", Drive("R")}, {"C:/Missing", DefaultRenderings()}};
    for (const auto& c : cases) {
        Call("saveRenderingAs", json::array({"QUJD", c.folder, "view"}));
        const auto& dialog = Records().dialogs.back();
        EXPECT_EQ(dialog.type, 4);
        EXPECT_EQ(dialog.title, "Save Selected Rendering As...");
        EXPECT_EQ(dialog.okText, "Save");
        EXPECT_EQ(*dialog.folder, HostText(c.expected)) << c.folder;
        // The folder is given to the dialog twice, as its start folder and as part of the proposed
        // file's path, and the two must agree.
        EXPECT_EQ(FolderOf(*dialog.selectedFile), HostText(c.expected)) << c.folder;
        EXPECT_EQ(Untimed(*dialog.selectedFile), " - view.jpeg");
        EXPECT_FALSE(dialog.selectOption);
    }
    // Cancelled (the default answer): nothing written, reported or told.
    EXPECT_TRUE(FilesIn(Drive("R")).empty());
    EXPECT_TRUE(FilesIn(DefaultRenderings()).empty());
    // Unlike the direct save, falling back from C:/Missing does not tell the page about the
    // default folder.
    EXPECT_TRUE(Scripts().empty());
    EXPECT_TRUE(Records().reports.empty());
}

TEST_F(RenderingCommands, SaveAsWritesThePathTheUserChoseUnchanged) {
    fs::create_directories(Drive("Elsewhere"));
    // The chosen name has no extension and must stay so: ".jpeg" belongs to the proposed name and
    // is not added to the user's answer.
    Answer(acsim::ConfirmFiles({"C:\\Elsewhere\\picture"}));
    // "QUI" lacks the closing "=" and still decodes to "AB": padding is optional.
    Call("saveRenderingAs", json::array({"QUI", "", "view"}));
    const auto bytes = ReadBytes(Drive("Elsewhere/picture"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "AB");
    EXPECT_TRUE(Scripts().empty());

    // A chosen path in a folder that is not there ends in a write error. The full list of reports
    // is compared, so this also shows that the successful save above reported nothing.
    Answer(acsim::ConfirmFiles({"C:/NoSuchFolder/picture.jpeg"}));
    Call("saveRenderingAs", json::array({"QUI", "", "view"}));
    EXPECT_EQ(Reports(), std::vector<std::string>{"save selected render error: Error writing image file to disk., "
                                                  "location: 84"});
}

// --- Texts with a NUL -------------------------------------------------------------
// A U+0000 from the page is a character of the text: every check behind the
// argument reading sees the whole text.

TEST_F(RenderingCommands, ImageDataWithANulIsNotBase64) {
    fs::create_directories(Drive("R"));
    // The dialog is confirmed into the same folder the direct save uses, so the one check for an
    // empty folder covers both commands.
    Answer(acsim::ConfirmFiles({HostText(Drive("R/chosen.jpeg"))}));
    // A reader that stopped at the NUL would see "QUJD" in three of these and the empty text in
    // the third, all valid base64, and would save a file. Only a check of the whole text refuses
    // them.
    const std::string images[] = {"QUJD" + kNul + "!!!!", "QUJD" + kNul + "QUJ", kNul, "QUJD" + kNul};
    for (const auto& image : images) {
        Call("saveRenderedImage", json::array({image, "C:/R", "x"}));
        Call("saveRenderingAs", json::array({image, "C:/R", "x"}));
    }
    EXPECT_TRUE(FilesIn(Drive("R")).empty());
    const std::string message = " error: attempt to decode a value not in base64 char set, location: error location unknown";
    std::vector<std::string> expected;
    // Each image was handed to both commands in turn, so the reports come in pairs in the order of
    // the calls.
    for (std::size_t i = 0; i < std::size(images); ++i) {
        expected.push_back("save rendered image" + message);
        expected.push_back("save selected render" + message);
    }
    EXPECT_EQ(Reports(), expected);
}

TEST_F(RenderingCommands, FolderWithANulNamesNoExistingFolder) {
    fs::create_directories(Drive("Renderings"));
    // Cut at the NUL, this text would name C:/Renderings, which exists. The image landing in the
    // default folder proves that the whole text was looked up.
    const std::string folder = "C:/Renderings" + kNul + "zzz";

    Call("saveRenderedImage", json::array({"QUJD", folder, "x"}));
    EXPECT_TRUE(FilesIn(Drive("Renderings")).empty());
    EXPECT_EQ(FilesIn(DefaultRenderings()).size(), 1u);
    EXPECT_EQ(Scripts(), std::vector<std::string>{RenderDirectoryScript(DefaultRenderings())});

    Call("saveRenderingAs", json::array({"QUJD", folder, "x"}));
    Call("openRenderingsFolder", json(folder));
    Call("setRenderingsFolder", json(folder));
    // Three dialogs for four calls, as the direct save opens none. They are recorded in call
    // order: save as, open, set.
    ASSERT_EQ(Records().dialogs.size(), 3u);
    EXPECT_EQ(Records().dialogs[0].folder.value_or(""), HostText(DefaultRenderings()));
    EXPECT_EQ(Records().dialogs[1].folder.value_or(""), HostText(DefaultRenderings()));
    EXPECT_FALSE(Records().dialogs[2].folder) << "no start folder for a folder that does not exist";
    EXPECT_TRUE(Records().reports.empty());
}

TEST_F(RenderingCommands, NulInTheNameBecomesAnUnderscore) {
    fs::create_directories(Drive("R"));
    Call("saveRenderedImage", json::array({"QUJD", "C:/R", "a" + kNul + "b"}));
    const auto files = FilesIn(Drive("R"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Untimed(files[0]), " - a_b.jpeg");
    // A NUL at the start or the end is replaced as one in the middle is; nothing is trimmed, so
    // the name becomes "_c_".
    Call("saveRenderingAs", json::array({"QUJD", "C:/R", kNul + "c" + kNul}));
    EXPECT_EQ(Untimed(*Records().dialogs.back().selectedFile), " - _c_.jpeg");
}

// --- Image data that is no text ------------------------------------------------------------

// Any other plain value would read as the empty text and be saved as an empty
// file; it is refused before a folder is made, a script runs or a dialog opens.
TEST_F(RenderingCommands, ImageDataThatIsNoTextIsRefusedBeforeAnythingHappens) {
    // Should save as get as far as its dialog, this answer would make it write chosen.jpeg, which
    // the check below would find. The empty folder argument likewise makes a direct save that went
    // ahead create the default folder.
    Answer(acsim::ConfirmFiles({HostText(Drive("chosen.jpeg"))}));
    const json values[] = {nullptr, 5, -1.5, true, false};
    std::vector<std::string> expected;
    for (const json& value : values) {
        Call("saveRenderedImage", json::array({value, "", "x"}));
        Call("saveRenderingAs", json::array({value, "", "x"}));
        expected.push_back("save rendered image error: The image data must be base64 text., location: 403");
        expected.push_back("save selected render error: The image data must be base64 text., location: 403");
    }
    EXPECT_EQ(Reports(), expected);
    EXPECT_FALSE(fs::exists(DefaultRenderings()));
    EXPECT_FALSE(fs::exists(Drive("chosen.jpeg")));
    EXPECT_TRUE(Scripts().empty());
    EXPECT_TRUE(Records().dialogs.empty());
}

// The empty text is base64 for no bytes.
TEST_F(RenderingCommands, EmptyImageTextStillWritesAnEmptyFile) {
    fs::create_directories(Drive("R"));
    Call("saveRenderedImage", json::array({"", "C:/R", "x"}));
    const auto files = FilesIn(Drive("R"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::file_size(files[0]), 0u);
    EXPECT_TRUE(Records().reports.empty());
}

// A list too short to hold image, folder and name is reported, not read past.
TEST_F(RenderingCommands, ShortOrMissingListIsReported) {
    // No argument at all, an empty list, and a list that lacks just the name.
    const std::optional<json> arguments[] = {std::nullopt, json::array(), json::array({"QUJD", "C:/R"})};
    for (const auto& argument : arguments) {
        Call("saveRenderedImage", argument);
        Call("saveRenderingAs", argument);
    }
    const std::string message = " error: Expected the image data, the renderings folder and the rendering name., "
                                "location: 401";
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        expected.push_back("save rendered image" + message);
        expected.push_back("save selected render" + message);
    }
    EXPECT_EQ(Reports(), expected);
    EXPECT_TRUE(Records().dialogs.empty());
}

// C:/Missing sends each command to the default folder, which then fails in two ways: the special
// folder is unknown, or the last folder of the path cannot be created. The text and location are
// the same for the three commands; only the context in front differs.
TEST_F(RenderingCommands, DefaultFolderFailuresAreReportedByEachCommandThatNeedsIt) {
    const struct {
        const char* function;
        const char* context;
    } commands[] = {{"saveRenderedImage", "save rendered image"},
                    {"saveRenderingAs", "save selected render"},
                    {"openRenderingsFolder", "open folder path"}};
    // A copy of the settings as `SetUp` left them, put back before each arrangement. Otherwise the
    // special folder would still be unset in the second case, and "not found" would be reported
    // where "could not be created" is expected.
    const auto defaults = Controls();
    for (const auto& command : commands) {
        // Opening the folder takes a plain text, the two saves take the list of image, folder and
        // name.
        const json argument = std::string(command.function) == "openRenderingsFolder"
                                  ? json("C:/Missing")
                                  : json::array({"QUJD", "C:/Missing", "x"});
        Controls() = defaults;
        Controls().specialFolder.reset();
        Call(command.function, argument);
        Controls() = defaults;
        Controls().failCreateFolder = [](const fs::path& p) { return p.filename() == "renderings"; };
        Call(command.function, argument);
        const auto reports = Reports();
        ASSERT_GE(reports.size(), 2u);
        // Reports pile up over the loop, so the last two are this command's, in the order of its
        // two calls.
        EXPECT_EQ(reports[reports.size() - 2],
                  std::string(command.context) + " error: AppData graphisoft cache folder not found., location: 20");
        EXPECT_EQ(reports.back(), std::string(command.context) +
                                      " error: AppData graphisoft cache folder could not be created., location: 33");
    }
    EXPECT_TRUE(Records().dialogs.empty());
    EXPECT_TRUE(Scripts().empty());
}

// --- setRenderingsFolder ---------------------------------------------------------------

TEST_F(RenderingCommands, SetRenderingsFolderStartsInAnExistingCurrentFolderOnly) {
    // Only a folder that exists is handed to the dialog. For a missing or empty one the dialog
    // gets no start folder, where the other commands would put in the default.
    fs::create_directories(Drive("Current"));
    Call("setRenderingsFolder", json("C:/Current"));
    Call("setRenderingsFolder", json("C:/Missing"));
    Call("setRenderingsFolder", json(""));
    ASSERT_EQ(Records().dialogs.size(), 3u);
    for (const auto& dialog : Records().dialogs) {
        EXPECT_EQ(dialog.type, 2);
        EXPECT_EQ(dialog.title, "Select Folder For Saving Renderings");
        EXPECT_EQ(dialog.okText, "Select");
    }
    // `value_or` turns an absent folder into a plain mismatch, where dereferencing the empty
    // optional would be undefined behaviour.
    EXPECT_EQ(Records().dialogs[0].folder.value_or(""), HostText(Drive("Current")));
    EXPECT_FALSE(Records().dialogs[1].folder);
    EXPECT_FALSE(Records().dialogs[2].folder);
    EXPECT_TRUE(Scripts().empty()) << "cancelled";
}

TEST_F(RenderingCommands, ChosenFolderBecomesThePagesRenderDirectory) {
    // A folder dialog picks a folder that is there.
    fs::create_directories(Drive("Chosen/O'Neil"));
    // Confirming without a folder counts as cancelling: no script runs, so the page keeps what it
    // had. The apostrophe is there because the script carries the folder inside a single-quoted
    // string.
    const struct {
        DG::FileDialogAnswer answer;
        std::vector<std::string> scripts;
    } cases[] = {
        {acsim::ConfirmFolder("C:\\Chosen\\O'Neil"), {RenderDirectoryScript(Drive("Chosen/O'Neil"))}},
        {acsim::ConfirmEmpty(), {}},
        {acsim::Cancel(), {}},
    };
    for (const auto& c : cases) {
        host.Page().events.clear();
        Answer(c.answer);
        Call("setRenderingsFolder", json(""));
        EXPECT_EQ(Scripts(), c.scripts);
    }
    EXPECT_TRUE(fs::is_empty(Drive("Chosen/O'Neil"))) << "nothing is made in the chosen folder";
    EXPECT_TRUE(Records().reports.empty());
}

// The simulated dialog itself: an answerer confirming a folder that is not
// on the drive is a fault of the simulation (a real folder dialog cannot
// pick one), and it must not pass as a chosen folder.
TEST_F(RenderingCommands, AFolderDialogAnswerForAMissingFolderIsCaught) {
    Answer(DG::FileDialogAnswer{true, {}, "C:\\Missing\\Renderings"});
    // The simulation may throw or return here; both are accepted. What counts is checked
    // afterwards: no script ran and the folder was not made.
    try {
        Call("setRenderingsFolder", json(""));
    } catch (const std::invalid_argument&) {
    }
    EXPECT_TRUE(Scripts().empty()) << "a missing folder became the page's renderings folder";
    EXPECT_FALSE(fs::exists(Drive("Missing")));
}

#if !defined(_WIN32)
// What the page keeps is the Windows form the host named, its backslashes
// turned into "/" by the add-on: exactly what it would keep on Windows.
TEST_F(RenderingCommands, ThePageKeepsWindowsFormFolders) {
    fs::create_directories(Drive("Users/A/Renderings"));
    Answer(acsim::ConfirmFolder("C:\\Users\\A\\Renderings"));
    Call("setRenderingsFolder", json(""));
    // The page sends an empty folder although one was just chosen, and the image goes to the
    // default: the add-on goes by the folder in the call and not by the earlier choice.
    Call("saveRenderedImage", json::array({"QUJD", "", "x"}));
    // Written out in full, without `RenderDirectoryScript`, so that a mistake shared by the helper
    // and the add-on would show.
    EXPECT_EQ(Scripts(), (std::vector<std::string>{
                             "localStorage.setItem('renderDirectory', 'C:/Users/A/Renderings');",
                             "localStorage.setItem('renderDirectory', "
                             "'C:/Users/Tester/AppData/Roaming/GRAPHISOFT/Tavro/cache/renderings');"}));
    EXPECT_EQ(FilesIn(DefaultRenderings()).size(), 1u);
}
#endif

TEST_F(RenderingCommands, DialogAnswersNameOnlyPlacesOnTheDrive) {
    // A relative path, a native path without a drive, another drive, a path relative to the
    // drive's current folder, and nothing. Each is refused while the answer is being built, before
    // a dialog could use it.
    for (const char* answer : {"relative/dir", "/tmp/x", "D:\\x", "C:relative", ""}) {
        EXPECT_THROW(acsim::ConfirmFolder(answer), std::invalid_argument) << answer;
        // One bad path is enough to refuse the selection, even after a good one.
        EXPECT_THROW(acsim::ConfirmFiles({"C:/fine.jpeg", answer}), std::invalid_argument) << answer;
    }
}

// --- openRenderingsFolder ----------------------------------------------------------------

// Each path reaches the open action whole, in selection order (not name
// order). No name holds a double quote: Windows file names cannot.
TEST_F(RenderingCommands, OpenRenderingsFolderOpensEverySelectedFileInOrder) {
#if defined(_WIN32)
    // Under Wine every open starts a real process, and a loaded CI machine
    // takes minutes for 300 of them; the loop over the selection is the same
    // code on both legs, and the native leg opens all 300.
    const int kMany = 40;
#else
    const int kMany = 300;
#endif
    std::vector<std::string> many;
    // Counts down, from "file 300" to "file 1" on the native leg, so an add-on that sorted the
    // names would open them in another order and fail.
    for (int i = kMany; i > 0; --i) many.push_back("file " + std::to_string(i));
    const struct {
        const char* what;
        std::vector<std::string> names;
    } rows[] = {
        {"spaces, apostrophes, shell characters",
         {"z last first", "two  spaces", "O'Neil's 'view'", "100% & (copy); ^a, !b", "-n"}},
        {"non-ASCII letters", {"Küche Ärger", "日本語の部屋", "emoji \U0001F600", "ﬁle ΑΒΓ"}},
        {"many files, last name first", many},
    };
    fs::create_directories(Drive("R"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Made anew for each row, so that `Wait` compares this row's documents only. It also
        // supplies the extension the files need.
        OpenedDocuments opened(host);
        std::vector<std::string> paths;
        for (const auto& name : row.names) {
            // `u8path` reads the name as UTF-8; on Windows a plain narrow string would be taken in
            // the system's code page and spoil the non-ASCII names.
            const fs::path file = Drive("R") / fs::u8path(name + opened.Extension());
            WriteText(file, "document");
            paths.push_back(HostText(file));
        }
        Answer(acsim::ConfirmFiles(paths));
        Call("openRenderingsFolder", json("C:/R"));
        EXPECT_EQ(opened.Wait(paths.size()), paths);
    }
    EXPECT_TRUE(Scripts().empty());
}

TEST_F(RenderingCommands, OpenRenderingsFolderFallsBackToTheDefaultFolderSilently) {
    Call("openRenderingsFolder", json("C:/Missing"));
    ASSERT_EQ(Records().dialogs.size(), 1u);
    const auto& dialog = Records().dialogs[0];
    // Type 1: the user may pick any number of documents.
    EXPECT_EQ(dialog.type, 1);
    EXPECT_EQ(dialog.type, DG::FileDialog::OpenMultiFile);
    // Pins the neighbouring value as well: 0 is the single-file dialog, so a type of 1 cannot mean
    // that by a change of the constants.
    EXPECT_EQ(DG::FileDialog::OpenFile, 0);
    EXPECT_EQ(dialog.title, "Saved Renderings Folder");
    EXPECT_FALSE(dialog.okText);
    EXPECT_FALSE(dialog.selectedFile);
    EXPECT_EQ(*dialog.folder, HostText(DefaultRenderings()));
    // The default folder is created before the dialog opens, so it is there even though the user
    // cancelled.
    EXPECT_TRUE(fs::is_directory(DefaultRenderings()));
    EXPECT_TRUE(Scripts().empty());
    EXPECT_TRUE(Records().shellOpens.empty()) << "cancelled";
}

// --- openUrlExternalBrowser ------------------------------------------------------------------

// Only web and mail addresses reach the default browser; anything else could
// start a program or open a local file.
TEST_F(RenderingCommands, OnlyHttpHttpsAndMailtoAddressesAreOpened) {
    // The scheme is compared without regard to case, and nothing after its colon is examined:
    // "hTtP:relative" passes without any "//".
    const std::vector<std::string> opened = {"http://example.com", "HTTPS://example.com/a?b=1", "MailTo:a@example.com",
                                             "hTtP:relative"};
    // The leading space is not trimmed away, so that address does not begin with an accepted
    // scheme. An address without a scheme is refused too, not completed to http.
    const std::vector<std::string> refused = {"",          "example.com",         "file:///etc/passwd",
                                              "javascript:alert(1)", "C:\\Windows\\notepad.exe", "ftp://example.com",
                                              " https://example.com", "ms-settings:"};
    for (const auto& address : opened) Call("openUrlExternalBrowser", json(address));
    for (const auto& address : refused) Call("openUrlExternalBrowser", json(address));
    // The addresses arrive in call order with their spelling untouched, capitals included.
    EXPECT_EQ(Records().browserOpens, opened);
    // One report for each of the eight refused addresses, and none for the opened ones.
    EXPECT_EQ(Reports(), std::vector<std::string>(refused.size(), "open url external browser error: Only http, https "
                                                                  "and mailto addresses can be opened., location: 402"));
}

TEST_F(RenderingCommands, FailedBrowserOpeningIsSilent) {
    Controls().defaultBrowserAnswer = false;
    Call("openUrlExternalBrowser", json("https://example.com"));
    // The attempt is recorded although the host answers that it failed; the command passes over
    // that answer without an alert.
    EXPECT_EQ(Records().browserOpens.size(), 1u);
    EXPECT_TRUE(Records().reports.empty());
}

}  // namespace
}  // namespace tavro::testing
