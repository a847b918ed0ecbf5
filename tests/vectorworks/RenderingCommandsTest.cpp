// Saving renderings, choosing and showing the renderings folder, opening
// addresses, and how page arguments are read.

#ifdef __linux__
#include <malloc.h>
#endif
#include <regex>

#include "VectorworksHostFixture.h"
#include "tavro/PageBridge.h"

namespace vwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Kind = vwsim::DialogAnswer::Kind;

// Three bytes encode to exactly four base64 characters with no padding, so a test can compare the
// written file with "ABC" directly.
constexpr const char* kAbcBase64 = "QUJD";  // the bytes "ABC"

// timestamp + " - " + name + ".jpeg", the timestamp in "%Y-%m-%d %H-%M-%S" form.
bool IsRenderingName(const std::string& fileName, const std::string& name) {
    // Static, so the pattern is compiled once. It checks the shape only: four digits, then groups
    // of two, not whether a month or hour is in range.
    static const std::regex timestamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}");
    // The parts are 19 characters of timestamp, 3 of " - ", the name, and 5 of ".jpeg". "Kitchen
    // view" has 12 characters, so its file name must have 39. The size test stands first because
    // substr(19) throws on a text shorter than 19 characters.
    return fileName.size() == 19 + 3 + name.size() + 5 && std::regex_match(fileName.substr(0, 19), timestamp) &&
           fileName.substr(19) == " - " + name + ".jpeg";
}

// Adds nothing to the host fixture. It gives these tests a suite name and is the base that the
// parameterised suites below combine with their own row type.
class RenderingCommandsTest : public VectorworksHostTest {};

// --- saveRenderedImage ----------------------------------------------------------

TEST_F(RenderingCommandsTest, SaveIntoAnExistingFolderRunsNoScript) {
    OpenPage();
    const fs::path folder = OnDrive("Renderings");
    fs::create_directories(folder);
    // The same folder in both spellings, with "/" and with a backslash. Either one must be
    // recognised as existing.
    for (const char* path : {"C:/Renderings", "C:\\Renderings"}) {
        // Emptied on each round so that the count of one below is this round's file. Both rounds
        // use the same name and may fall in the same second, so a leftover could hide a missing
        // write.
        fs::remove_all(folder);
        fs::create_directories(folder);
        Call("saveRenderedImage", {json(kAbcBase64), json(path), json("Kitchen view")});
        const auto names = FileNames(folder);
        ASSERT_THAT(names, SizeIs(1)) << path;
        EXPECT_TRUE(IsRenderingName(names[0], "Kitchen view")) << names[0];
        EXPECT_EQ(ReadText(folder / fs::u8path(names[0])), "ABC");
    }
    // The page is sent a script only when the default folder had to step in. Here its own folder
    // was used, so there is nothing to tell it.
    EXPECT_THAT(Scripts(), IsEmpty());
    // The default folder is not even created when the page's folder can be used.
    EXPECT_FALSE(fs::exists(RenderingsFolder()));
}

TEST_F(RenderingCommandsTest, SaveWithoutAUsableFolderUsesTheDefaultAndTellsThePage) {
    OpenPage();
    // An empty path and a path that names nothing on the drive must both end in the default
    // folder.
    for (const char* path : {"", "C:/does-not-exist"}) {
        // Drops the first round's script, so that each round is checked for exactly one of its
        // own.
        Host().ClearRecords();
        // The path doubles as the rendering's name. That gives the two rounds different file
        // names, so the count of two below holds even when both saves carry the same timestamp.
        Call("saveRenderedImage", {json(kAbcBase64), json(path), json(path)});
        EXPECT_THAT(Scripts(), ElementsAre(RenderDirectoryScript(PageText(RenderingsFolder())))) << path;
    }
    EXPECT_THAT(FileNames(RenderingsFolder()), SizeIs(2));
    // A missing folder named by the page is passed over, not created.
    EXPECT_FALSE(fs::exists(OnDrive("does-not-exist")));
}

TEST_F(RenderingCommandsTest, DirectSaveCutsTheNameTo100Bytes) {
    OpenPage();
    const std::string name(150, 'n');
    // The cut falls on the name alone: 150 bytes become 100, and the timestamp, separator and
    // extension are added around them, for a file name of 127 characters.
    Call("saveRenderedImage", {json(kAbcBase64), json(""), json(name)});
    const auto names = FileNames(RenderingsFolder());
    ASSERT_THAT(names, SizeIs(1));
    EXPECT_TRUE(IsRenderingName(names[0], std::string(100, 'n'))) << names[0];
}

TEST_F(RenderingCommandsTest, NameWithSeparatorsStaysInTheFolder) {
    OpenPage();
    // Two levels deep, so that a name climbing one step with ".." would land in Renderings, which
    // the test can list.
    const fs::path folder = OnDrive("Renderings/inner");
    fs::create_directories(folder);
    Call("saveRenderedImage", {json(kAbcBase64), json("C:/Renderings/inner"), json("../out/x\\y")});
    EXPECT_THAT(FileNames(folder), SizeIs(1));
    // Renderings holds nothing but "inner": neither an "out" folder nor a stray file has appeared
    // beside it.
    EXPECT_THAT(FileNames(folder.parent_path()), ElementsAre("inner"));
}

// Fixes the order of steps in a direct save: the default folder is made and the page told of it
// before the image data is decoded. A decode error therefore comes as the second script, and the
// folder exists but stays empty.
TEST_F(RenderingCommandsTest, FailedDecodeAfterDefaultFolderStillTellsThePage) {
    OpenPage();
    // The space in the data is outside the base64 alphabet, so decoding fails.
    Call("saveRenderedImage", {json("QU JD"), json(""), json("x")});
    EXPECT_THAT(Scripts(),
                ElementsAre(RenderDirectoryScript(PageText(RenderingsFolder())),
                            DomainErrorScript("save rendered image error: attempt to decode a value not in base64 "
                                              "char set, location: error location unknown")));
    EXPECT_THAT(FileNames(RenderingsFolder()), IsEmpty());
}

// The step that is made to go wrong in a failure row. The tests turn each value into a setting on
// the simulated host; kNone leaves the host alone, for rows whose arguments are the cause.
enum class Break { kNone, kExistsQuery, kCreate, kNoFolderObject, kNoFileObject, kFolderIsAGhost };

// One failing direct save: what to break, what the page sends, and the one error text it must get
// back.
struct SaveFailure {
    const char* name;
    Break what;
    // The whole argument list rather than single values, so that a row can also pass too few.
    std::vector<json> arguments;
    const char* errorText;
};

class SaveFailureTest : public RenderingCommandsTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(SaveFailureTest, ReportsOneDomainErrorAndWritesNothing) {
    auto& host = OpenPage();
    // The failure is set after the page is open and before the call, so it falls on the call under
    // test.
    switch (GetParam().what) {
        case Break::kNone: break;
        case Break::kExistsQuery: host.FailExistsQuery(RenderingsFolder(), 2); break;
        case Break::kCreate: host.FailCreate(RenderingsFolder(), 2); break;
        case Break::kNoFolderObject: host.FailObjectCreation(vwsim::ObjectKind::kFolderIdentifier); break;
        case Break::kNoFileObject: host.FailObjectCreation(vwsim::ObjectKind::kFileIdentifier); break;
        // The host answers that C:/ghost exists although nothing made it on the drive. The folder
        // check passes, and the step that fails is opening the file for writing.
        case Break::kFolderIsAGhost: host.SetExistsAnswer(OnDrive("ghost"), true); break;
    }
    Call("saveRenderedImage", GetParam().arguments);
    // Exactly one script, so in these rows the page gets the error alone, without being told of
    // the default folder, even where the row's path is empty and the default would have been used.
    EXPECT_THAT(Scripts(), ElementsAre(DomainErrorScript(GetParam().errorText)));
    // Holds whether the default folder was made and left empty or was never made at all, as in the
    // row whose folder creation fails.
    EXPECT_THAT(FileNames(RenderingsFolder()), IsEmpty());
}

// The location number is part of the expected text, so changing one in the plug-in means changing
// it here. Errors raised by the decoder or the JSON library carry none and read "error location
// unknown". In NameNotUtf8 the bad byte follows the "a", hence index 1.
INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailureTest,
    ::testing::Values(
        SaveFailure{"ExistsQueryFails", Break::kExistsQuery, {json(kAbcBase64), json(""), json("x")},
                    "save rendered image error: Error while checking if directory exists on drive., location: 71"},
        SaveFailure{"CreateFails", Break::kCreate, {json(kAbcBase64), json(""), json("x")},
                    "save rendered image error: Error while creating default directory on drive., location: 76"},
        SaveFailure{"NoFolderIdentifier", Break::kNoFolderObject, {json(kAbcBase64), json(""), json("x")},
                    "save rendered image error: Error finding the default renderings folder., location: 1001"},
        SaveFailure{"NoFileIdentifier", Break::kNoFileObject, {json(kAbcBase64), json(""), json("x")},
                    "save rendered image error: Error creating a file identifier., location: 1103"},
        SaveFailure{"FileDoesNotOpen", Break::kFolderIsAGhost, {json(kAbcBase64), json("C:/ghost"), json("x")},
                    "save rendered image error: Error writing image file to disk., location: 48"},
        SaveFailure{"TooFewArguments", Break::kNone, {json(kAbcBase64), json("")},
                    "save rendered image error: The page passed fewer arguments than this call needs., location: "
                    "1101"},
        SaveFailure{"NameNotUtf8", Break::kNone, {json(kAbcBase64), json(""), json("a\xff")},
                    "save rendered image error: [json.exception.type_error.316] invalid UTF-8 byte at index 1: "
                    "0xFF, location: error location unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- saveRenderingAs ----------------------------------------------------------------

TEST_F(RenderingCommandsTest, SaveAsOffersTheWholeNameInTheDefaultFolder) {
    auto& host = OpenPage();
    const std::string name(150, 'n');
    // No answer is queued, so the dialog counts as cancelled. The named folder does not exist,
    // which makes the default folder the starting place.
    Call("saveRenderingAs", {json(kAbcBase64), json("C:/does-not-exist"), json(name)});
    ASSERT_THAT(host.GetRecords().fileDialogs, SizeIs(1));
    const auto& dialog = host.GetRecords().fileDialogs[0];
    EXPECT_TRUE(dialog.saveForm);
    // The save form is given no title by the plug-in, whereas the form that shows the renderings
    // folder is given one.
    EXPECT_FALSE(dialog.title.has_value());
    EXPECT_EQ(dialog.defaultFolder, HostText(RenderingsFolder()));
    // All 150 bytes of the name are offered here. The cut to 100 belongs to the direct save alone.
    EXPECT_TRUE(IsRenderingName(dialog.defaultFileName, name)) << dialog.defaultFileName;
    // Cancelled: nothing written, and no script even though the default was used.
    EXPECT_TRUE(fs::is_directory(RenderingsFolder()));
    // The folder was created to give the dialog a place to start, and it stays behind empty after
    // the cancel.
    EXPECT_THAT(FileNames(RenderingsFolder()), IsEmpty());
    EXPECT_THAT(Scripts(), IsEmpty());
}

TEST_F(RenderingCommandsTest, SaveAsWritesWhereTheUserChose) {
    auto& host = OpenPage();
    fs::create_directories(OnDrive("Renderings"));
    fs::create_directories(OnDrive("Out"));
    // Queued before the call, because the dialog is opened and answered while the call runs. The
    // path differs from the proposal in folder, name and extension, so the test shows that the
    // user's choice is taken as it stands, ".png" included.
    dialogs_.Push(vwsim::DialogAnswer::Confirm("C:\\Out\\picked.png"));
    Call("saveRenderingAs", {json(kAbcBase64), json("C:/Renderings"), json("Kitchen")});
    // The page's existing folder is where the dialog starts, not where the file must go. Using
    // at(0) makes a missing dialog an exception instead of a read past the end.
    EXPECT_EQ(host.GetRecords().fileDialogs.at(0).defaultFolder, HostText(OnDrive("Renderings")));
    EXPECT_EQ(ReadText(OnDrive("Out/picked.png")), "ABC");
    EXPECT_THAT(Scripts(), IsEmpty());
    // The identifier the dialog handed out is the only one made, and Call()
    // saw it released: the plug-in neither made one of its own for the
    // dialog to overwrite nor kept the dialog's.
    EXPECT_EQ(host.MadeObjects(vwsim::ObjectKind::kFileIdentifier), 1);
}

// One failing save through the dialog. The folder argument is always empty and the name always
// "x", so a row holds just the image data, the path the user picks and the expected error.
struct SaveAsFailure {
    const char* name;
    const char* data;
    const char* chosen;
    const char* errorText;
    // The default value lets the rows that fail through their data or their chosen path leave this
    // out.
    Break what = Break::kNone;
};

class SaveAsFailureTest : public RenderingCommandsTest, public ::testing::WithParamInterface<SaveAsFailure> {};

TEST_P(SaveAsFailureTest, ReportsOneDomainError) {
    auto& host = OpenPage();
    // The remaining values, kNone among them, need no setting on the host and fall to the default
    // branch.
    switch (GetParam().what) {
        case Break::kExistsQuery: host.FailExistsQuery(RenderingsFolder(), 2); break;
        case Break::kCreate: host.FailCreate(RenderingsFolder(), 2); break;
        case Break::kNoFolderObject: host.FailObjectCreation(vwsim::ObjectKind::kFolderIdentifier); break;
        case Break::kNoFileObject: host.FailObjectCreation(vwsim::ObjectKind::kFileIdentifier); break;
        default: break;
    }
    // The target folder has to exist. Otherwise a row with bad data could find Out empty merely
    // because nothing could be written there.
    fs::create_directories(OnDrive("Out"));
    // An answer is queued for every row, including those that fail before a dialog could use it.
    dialogs_.Push(vwsim::DialogAnswer::Confirm(GetParam().chosen));
    Call("saveRenderingAs", {json(GetParam().data), json(""), json("x")});
    EXPECT_THAT(Scripts(), ElementsAre(DomainErrorScript(GetParam().errorText)));
    // FileNames lists subfolders too, so for the path C:/Out/missing/x.jpeg this also shows that
    // the absent folder was not created.
    EXPECT_THAT(FileNames(OnDrive("Out")), IsEmpty());
}

// In BadBase64 the part after the comma is good base64, but the data address prefix is not
// stripped, and its ":" is outside the alphabet. The error texts match those of the direct save
// except for the leading words, which name the command.
INSTANTIATE_TEST_SUITE_P(
    Failures, SaveAsFailureTest,
    ::testing::Values(SaveAsFailure{"FolderMissing", kAbcBase64, "C:/Out/missing/x.jpeg",
                                    "save selected render error: Error writing image file to disk., location: 48"},
                      SaveAsFailure{"BadBase64", "data:image/jpeg;base64,QUJD", "C:/Out/x.jpeg",
                                    "save selected render error: attempt to decode a value not in base64 char set, "
                                    "location: error location unknown"},
                      SaveAsFailure{"DataNotUtf8", "a\xff", "C:/Out/x.jpeg",
                                    "save selected render error: [json.exception.type_error.316] invalid UTF-8 byte "
                                    "at index 1: 0xFF, location: error location unknown"},
                      // the default folder the dialog would start in
                      SaveAsFailure{"ExistsQueryFails", kAbcBase64, "C:/Out/x.jpeg",
                                    "save selected render error: Error while checking if directory exists on drive., "
                                    "location: 71",
                                    Break::kExistsQuery},
                      SaveAsFailure{"CreateFails", kAbcBase64, "C:/Out/x.jpeg",
                                    "save selected render error: Error while creating default directory on drive., "
                                    "location: 76",
                                    Break::kCreate},
                      SaveAsFailure{"NoFolderIdentifier", kAbcBase64, "C:/Out/x.jpeg",
                                    "save selected render error: Error finding the default renderings folder., "
                                    "location: 1001",
                                    Break::kNoFolderObject},
                      // the dialog cannot hand out an identifier for the chosen file
                      SaveAsFailure{"NoFileIdentifier", kAbcBase64, "C:/Out/x.jpeg",
                                    "save selected render error: Error creating a file identifier., location: 1103",
                                    Break::kNoFileObject}),
    [](const auto& info) { return std::string(info.param.name); });

// --- setRenderingsFolder ------------------------------------------------------------

TEST_F(RenderingCommandsTest, ChooseFolderStartsInTheCurrentFolderOnlyWhenItExists) {
    auto& host = OpenPage();
    fs::create_directories(OnDrive("Renderings"));
    // Nothing is queued, so all three dialogs are cancelled, and the page's current folder setting
    // must survive without a script.
    for (const char* current : {"", "C:/does-not-exist", "C:/Renderings"}) Call("setRenderingsFolder", {json(current)});
    const auto& dialogs = host.GetRecords().folderDialogs;
    ASSERT_THAT(dialogs, SizeIs(3));
    for (const auto& dialog : dialogs) EXPECT_EQ(dialog.title, "Select Folder For Saving Renderings");
    // A missing current folder leaves the starting place empty. The default renderings folder is
    // not put in its stead, unlike in the save and show commands.
    EXPECT_EQ(dialogs[0].defaultFolder, "");
    EXPECT_EQ(dialogs[1].defaultFolder, "");
    EXPECT_EQ(dialogs[2].defaultFolder, HostText(OnDrive("Renderings")));
    // All three cancelled.
    EXPECT_THAT(Scripts(), IsEmpty());
    EXPECT_FALSE(fs::exists(OnDrive("does-not-exist")));
}

// One answer to the folder dialog and what the page should then hear. The answer is a full
// DialogAnswer, so a row can also be a cancel, an empty selection or a failing selection.
struct ChooseCase {
    const char* name;
    vwsim::DialogAnswer answer;
    const char* chosen;  // the place on the drive the page is told of; null: nothing
};

class ChooseFolderTest : public RenderingCommandsTest, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(ChooseFolderTest, TellsThePageTheChosenFolderWithSlashes) {
    OpenPage();
    dialogs_.Push(GetParam().answer);
    Call("setRenderingsFolder", {json("")});
    std::vector<std::string> expected;
    if (GetParam().chosen != nullptr) {
        std::string page = PageText(OnDrive(GetParam().chosen));
        // Builds the expected escaping by putting a backslash before each apostrophe. In "it's"
        // the apostrophe is at 2 and moves to 3 after the insert, so the search goes on at 4.
        // Going on at 3 would find the same apostrophe again and never end.
        for (size_t at = page.find('\''); at != std::string::npos; at = page.find('\'', at + 2)) page.insert(at, "\\");
        expected.push_back(RenderDirectoryScript(page));
    }
    // For a row without a chosen folder the expected list is empty, so neither a folder script nor
    // an error script may be sent.
    EXPECT_EQ(Scripts(), expected);
}

// The first two rows name one folder in two spellings and expect one and the same text. The last
// three end without a word to the page, the failing selection included.
INSTANTIATE_TEST_SUITE_P(
    Answers, ChooseFolderTest,
    ::testing::Values(ChooseCase{"Backslashes", vwsim::DialogAnswer::Confirm("C:\\Users\\A\\Renderings"), "Users/A/Renderings"},
                      ChooseCase{"Slashes", vwsim::DialogAnswer::Confirm("C:/Users/A/Renderings"), "Users/A/Renderings"},
                      ChooseCase{"Apostrophe", vwsim::DialogAnswer::Confirm("C:\\it's"), "it's"},
                      ChooseCase{"Cancelled", vwsim::DialogAnswer::Cancel(), nullptr},
                      ChooseCase{"EmptySelection", {Kind::kEmptySelection, ""}, nullptr},
                      ChooseCase{"SelectionFails", {Kind::kSelectionFailure, ""}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

#if !defined(_WIN32)
// What the page keeps is the Windows form the host named, its backslashes
// turned into "/" by the plug-in: exactly what it would keep on Windows.
TEST_F(RenderingCommandsTest, ThePageKeepsWindowsFormFolders) {
    OpenPage();
    dialogs_.Push(vwsim::DialogAnswer::Confirm("C:\\Users\\A\\Renderings"));
    Call("setRenderingsFolder", {json("")});
    // The folder chosen just before is not remembered for this save. The path travels with each
    // call, and an empty one means the default folder, which is why the second script names a
    // different place.
    Call("saveRenderedImage", {json(kAbcBase64), json(""), json("x")});
    EXPECT_THAT(Scripts(),
                ElementsAre(RenderDirectoryScript("C:/Users/A/Renderings"),
                            RenderDirectoryScript(
                                "C:/Users/Tester/AppData/Roaming/Nemetschek/Vectorworks/2025/Tavro/cache/renderings")));
    EXPECT_THAT(FileNames(RenderingsFolder()), SizeIs(1));
}
#endif

TEST_F(RenderingCommandsTest, DialogAnswersNameOnlyPlacesOnTheDrive) {
    // A path without a root, one rooted without a drive, one on another drive, one with a drive
    // but no slash after it, and an empty one. None of them names a fixed place on the simulated
    // C: drive.
    for (const char* answer : {"relative/dir", "/tmp/x", "D:\\x", "C:relative", ""}) {
        EXPECT_THROW(vwsim::DialogAnswer::Confirm(answer), std::invalid_argument) << answer;
        // Push has to check for itself, because an answer built by hand like this one never went
        // through Confirm.
        EXPECT_THROW(dialogs_.Push({Kind::kConfirm, answer}), std::invalid_argument) << answer;
    }
}

// --- openRenderingsFolder -----------------------------------------------------------

TEST_F(RenderingCommandsTest, ShowFolderOpensTheHostDialogAndNothingElse) {
    auto& host = OpenPage();
    fs::create_directories(OnDrive("Renderings"));
    // One answer for two calls: the first dialog is confirmed with a file, the second is
    // cancelled. Neither outcome may lead to a script or an opened address, so the picked file
    // goes unused.
    dialogs_.Push(vwsim::DialogAnswer::Confirm("C:/Renderings/a.jpeg"));
    Call("openRenderingsFolder", {json("C:/Renderings")});
    // With an empty path the dialog starts in the default folder, which is created for the
    // purpose, as the checks below show.
    Call("openRenderingsFolder", {json("")});
    const auto& dialogs = host.GetRecords().fileDialogs;
    ASSERT_THAT(dialogs, SizeIs(2));
    for (const auto& dialog : dialogs) {
        EXPECT_FALSE(dialog.saveForm);
        EXPECT_EQ(dialog.title, "Saved Renderings Folder");
    }
    EXPECT_EQ(dialogs[0].defaultFolder, HostText(OnDrive("Renderings")));
    EXPECT_EQ(dialogs[1].defaultFolder, HostText(RenderingsFolder()));
    EXPECT_TRUE(fs::is_directory(RenderingsFolder()));
    EXPECT_THAT(Scripts(), IsEmpty());
    EXPECT_THAT(host.GetRecords().openedAddresses, IsEmpty());
}

struct ShowFolderFailure {
    const char* name;
    Break what;
    const char* errorText;
};

class ShowFolderFailureTest : public RenderingCommandsTest, public ::testing::WithParamInterface<ShowFolderFailure> {};

TEST_P(ShowFolderFailureTest, ReportsAFailingDefaultFolder) {
    auto& host = OpenPage();
    // Just these two breaks occur in this suite's rows. Any other value would leave the host
    // working, and the check for an error would fail.
    if (GetParam().what == Break::kExistsQuery) host.FailExistsQuery(RenderingsFolder(), 9);
    if (GetParam().what == Break::kCreate) host.FailCreate(RenderingsFolder(), 9);
    Call("openRenderingsFolder", {json("")});
    EXPECT_THAT(Scripts(), ElementsAre(DomainErrorScript(GetParam().errorText)));
    // The default folder is settled before the dialog is made, so when that fails the user sees no
    // dialog.
    EXPECT_THAT(host.GetRecords().fileDialogs, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ShowFolderFailureTest,
    ::testing::Values(
        ShowFolderFailure{"ExistsQueryFails", Break::kExistsQuery,
                          "open folder path error: Error while checking if directory exists on drive., location: 71"},
        ShowFolderFailure{"CreateFails", Break::kCreate,
                          "open folder path error: Error while creating default directory on drive., location: 76"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Dialogs the host cannot make ------------------------------------------------

TEST_F(RenderingCommandsTest, DialogThatCannotBeMadeEndsTheCallQuietly) {
    auto& host = OpenPage();
    // Both kinds are refused, because the three calls below need a file dialog twice and a folder
    // dialog once.
    host.FailObjectCreation(vwsim::ObjectKind::kFileDialog);
    host.FailObjectCreation(vwsim::ObjectKind::kFolderDialog);
    // If a dialog were made after all, this answer would confirm it and the save would write
    // x.jpeg, which the last check would notice.
    dialogs_.Push(vwsim::DialogAnswer::Confirm("C:/x.jpeg"));
    Call("saveRenderingAs", {json(kAbcBase64), json(""), json("x")});
    Call("openRenderingsFolder", {json("")});
    Call("setRenderingsFolder", {json("")});
    // Unlike a failing folder or file identifier, a dialog that cannot be made is not reported. To
    // the page the call looks like a cancel.
    EXPECT_THAT(Scripts(), IsEmpty());
    EXPECT_THAT(host.GetRecords().fileDialogs, IsEmpty());
    EXPECT_THAT(host.GetRecords().folderDialogs, IsEmpty());
    EXPECT_FALSE(fs::exists(OnDrive("x.jpeg")));
}

// --- Too few arguments ------------------------------------------------------------

struct ShortCall {
    // One handler called with too few arguments: how many empty texts to pass, and the words its
    // error must begin with.
    const char* function;
    size_t count;
    const char* context;
};

class TooFewArgumentsTest : public RenderingCommandsTest, public ::testing::WithParamInterface<ShortCall> {};

TEST_P(TooFewArgumentsTest, IsReportedWithTheHandlersContext) {
    auto& host = OpenPage();
    // Round brackets matter here: they make a list of count empty texts. A count of 0 gives a call
    // with no arguments at all.
    Call(GetParam().function, std::vector<json>(GetParam().count, json("")));
    EXPECT_THAT(Scripts(), ElementsAre(DomainErrorScript(
                               std::string(GetParam().context) +
                               " error: The page passed fewer arguments than this call needs., location: 1101")));
    EXPECT_THAT(host.GetRecords().fileDialogs, IsEmpty());
    EXPECT_THAT(host.GetRecords().folderDialogs, IsEmpty());
}

// Tests are named after the function, since a test name may not hold the spaces of the context
// text. That works as long as each function appears once, because names within a suite must
// differ.
INSTANTIATE_TEST_SUITE_P(Handlers, TooFewArgumentsTest,
                         ::testing::Values(ShortCall{"saveRenderedImage", 0, "save rendered image"},
                                           ShortCall{"saveRenderingAs", 2, "save selected render"},
                                           ShortCall{"setRenderingsFolder", 0, "set folder path"},
                                           ShortCall{"openRenderingsFolder", 0, "open folder path"},
                                           ShortCall{"openUrlExternalBrowser", 0, "open url external browser"}),
                         [](const auto& info) { return std::string(info.param.function); });

// --- openUrlExternalBrowser and how arguments are read ---------------------------

struct AddressCase {
    const char* name;
    // Held as JSON rather than text, so that rows can send null, a number or an array.
    json argument;
    const char* opened;  // null: refused
};

class OpenAddressTest : public RenderingCommandsTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(OpenAddressTest, OpensOnlyBrowserAddressesExactlyAsSent) {
    auto& host = OpenPage();
    Call("openUrlExternalBrowser", {GetParam().argument});
    if (GetParam().opened != nullptr) {
        EXPECT_THAT(host.GetRecords().openedAddresses, ElementsAre(GetParam().opened));
        EXPECT_THAT(Scripts(), IsEmpty());
    } else {
        EXPECT_THAT(host.GetRecords().openedAddresses, IsEmpty());
        EXPECT_THAT(Scripts(), ElementsAre(DomainErrorScript(
                                   "open url external browser error: Only http, https and mailto addresses can be "
                                   "opened., location: 1102")));
    }
}

// LeadingSpace shows that the address is not trimmed before its scheme is checked. In NonAscii the
// literal is split in two because a hex escape takes every hex digit that follows, and the "c" of
// "che" is one.
INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenAddressTest,
    ::testing::Values(
        // browser schemes, letter case ignored
        AddressCase{"Https", json("https://tavro.ai/help?a=1"), "https://tavro.ai/help?a=1"},
        AddressCase{"HttpUpperCase", json("HTTP://tavro.ai"), "HTTP://tavro.ai"},
        AddressCase{"Mailto", json("mailto:help@tavro.ai"), "mailto:help@tavro.ai"},
        // a string argument arrives as the page sent it
        AddressCase{"BackslashAndQuote", json("https://x/a\\b\"c"), "https://x/a\\b\"c"},
        AddressCase{"NonAscii", json("https://x/K\xC3\xBC" "che"), "https://x/K\xC3\xBC" "che"},
        // anything else could start another program
        AddressCase{"File", json("file:///C:/Windows/System32/calc.exe"), nullptr},
        AddressCase{"ProtocolHandler", json("ms-msdt:/id PCWDiagnostic"), nullptr},
        AddressCase{"CustomScheme", json("tavro-app://open"), nullptr},
        AddressCase{"JavaScript", json("javascript:alert(1)"), nullptr},
        AddressCase{"LeadingSpace", json(" https://tavro.ai"), nullptr},
        AddressCase{"NoScheme", json("tavro.ai/help"), nullptr},
        AddressCase{"Empty", json(""), nullptr},
        // a value that is not a string reads as the empty text
        AddressCase{"Null", json(nullptr), nullptr},
        AddressCase{"Number", json(5), nullptr},
        AddressCase{"Array", json::array({"https://tavro.ai"}), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A value that is not a string reads as the empty text, seen where the text
// shows: the rendering's name in its file name.
struct NameArgument {
    const char* name;
    json argument;
};

class NonStringNameTest : public RenderingCommandsTest, public ::testing::WithParamInterface<NameArgument> {};

TEST_P(NonStringNameTest, ReadsAsTheEmptyName) {
    OpenPage();
    Call("saveRenderedImage", {json(kAbcBase64), json(""), GetParam().argument});
    const auto names = FileNames(RenderingsFolder());
    ASSERT_THAT(names, SizeIs(1));
    // With an empty name the file name is the timestamp followed by " - .jpeg", 27 characters in
    // all.
    EXPECT_TRUE(IsRenderingName(names[0], "")) << names[0];
}

// Taking the first and last characters off the serialised value, as if they were quotes, would
// turn null into "ul" and true into "ru". These rows make sure that no such remainder gets into
// the file name.
INSTANTIATE_TEST_SUITE_P(Values, NonStringNameTest,
                         ::testing::Values(NameArgument{"Null", json(nullptr)},  // not "ul"
                                           NameArgument{"Number", json(5)},
                                           NameArgument{"Bool", json(true)},
                                           NameArgument{"Array", json::array({"Kitchen"})},
                                           NameArgument{"Object", json{{"name", "Kitchen"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vwtest

namespace vwtest {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// The NUL is added as a single char. Inside a string literal it would end the text on conversion.
// WithNul("QUJD", "") therefore has five characters, not four.
std::string WithNul(const std::string& before, const std::string& after) { return before + '\0' + after; }

// Searches the full length of the string, so a NUL at the very end is found too.
bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// --- Non-string image data ---------------------------------------------------------

struct ImageDataCase {
    const char* name;
    json data;
};

class NonStringImageDataTest : public RenderingCommandsTest, public ::testing::WithParamInterface<ImageDataCase> {};

// Refused before any folder, dialog or file: the page must not believe it saved.
TEST_P(NonStringImageDataTest, IsRefusedBeforeAnythingIsWritten) {
    auto& host = OpenPage();
    fs::create_directories(OnDrive("Out"));
    Call("saveRenderedImage", {GetParam().data, json(""), json("x")});
    // Queued so that a dialog, if one did open, would be confirmed and leave a file in Out for the
    // last check to find.
    dialogs_.Push(vwsim::DialogAnswer::Confirm("C:/Out/x.jpeg"));
    Call("saveRenderingAs", {GetParam().data, json(""), json("x")});
    EXPECT_THAT(Scripts(),
                ElementsAre(DomainErrorScript("save rendered image error: The image data must be base64 text., "
                                              "location: 1105"),
                            DomainErrorScript("save selected render error: The image data must be base64 text., "
                                              "location: 1105")));
    EXPECT_THAT(host.GetRecords().fileDialogs, IsEmpty());
    // The type of the data is checked before the folder is settled, so the default folder is not
    // created. Text that is not base64 fails later, when the folder is already there.
    EXPECT_FALSE(fs::exists(RenderingsFolder()));
    EXPECT_THAT(FileNames(OnDrive("Out")), IsEmpty());
}

// Image data differs from the other arguments, where a value that is not text reads as empty.
// Empty image text saves an empty file, so reading null that way would leave a file of 0 bytes.
// Base64 wrapped in an array or object is not unwrapped either.
INSTANTIATE_TEST_SUITE_P(Values, NonStringImageDataTest,
                         ::testing::Values(ImageDataCase{"Null", json(nullptr)}, ImageDataCase{"Number", json(5)},
                                           ImageDataCase{"Fraction", json(0.5)}, ImageDataCase{"Bool", json(false)},
                                           ImageDataCase{"Array", json::array({"QUJD"})},
                                           ImageDataCase{"EmptyArray", json::array()},
                                           ImageDataCase{"Object", json{{"data", "QUJD"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The empty text is still an empty image, on both paths.
TEST_F(RenderingCommandsTest, EmptyImageTextStillSavesAnEmptyFile) {
    OpenPage();
    fs::create_directories(OnDrive("Out"));
    Call("saveRenderedImage", {json(""), json(""), json("x")});
    dialogs_.Push(vwsim::DialogAnswer::Confirm("C:/Out/x.jpeg"));
    Call("saveRenderingAs", {json(""), json(""), json("x")});
    const auto names = FileNames(RenderingsFolder());
    ASSERT_THAT(names, SizeIs(1));
    EXPECT_EQ(fs::file_size(RenderingsFolder() / fs::u8path(names[0])), 0u);
    EXPECT_TRUE(fs::exists(OnDrive("Out/x.jpeg")));
    EXPECT_EQ(fs::file_size(OnDrive("Out/x.jpeg")), 0u);
    // The single script comes from the direct save. Saving through the dialog also had an empty
    // path, but it does not tell the page about the default folder.
    EXPECT_THAT(Scripts(), ElementsAre(RenderDirectoryScript(PageText(RenderingsFolder()))));
}

// --- A NUL inside an argument: the whole text reaches the store ---------------------

// Image data with a NUL is not base64, wherever the NUL is.
TEST_F(RenderingCommandsTest, NulInImageDataIsADecodeError) {
    OpenPage();
    fs::create_directories(OnDrive("Renderings"));
    fs::create_directories(OnDrive("Out"));
    const std::string decodeError =
        "attempt to decode a value not in base64 char set, location: error location unknown";
    // Cut at the NUL, the first, second and fourth texts would read as "QUJD" and save "ABC", and
    // the third would read as empty and save an empty file. Each must fail instead, which shows
    // that the whole text is decoded.
    for (const std::string& data : {WithNul("QUJD", "!!!!"), WithNul("QUJD", ""), WithNul("", "QUJD"),
                                    WithNul("QUJD", "QUJD")}) {
        // Each round expects exactly two errors, one for each command, so the scripts of the round
        // before must go.
        Host().ClearRecords();
        Call("saveRenderedImage", {json(data), json("C:/Renderings"), json("x")});
        dialogs_.Push(vwsim::DialogAnswer::Confirm("C:/Out/x.jpeg"));
        Call("saveRenderingAs", {json(data), json("C:/Renderings"), json("x")});
        EXPECT_THAT(Scripts(), ElementsAre(DomainErrorScript("save rendered image error: " + decodeError),
                                           DomainErrorScript("save selected render error: " + decodeError)))
            << ::testing::PrintToString(data);
    }
    EXPECT_THAT(FileNames(OnDrive("Renderings")), IsEmpty());
    EXPECT_THAT(FileNames(OnDrive("Out")), IsEmpty());
}

TEST_F(RenderingCommandsTest, NulInANameBecomesAnUnderscore) {
    auto& host = OpenPage();
    fs::create_directories(OnDrive("Renderings"));
    // A name cut at the NUL would give "Kitchen". The underscore takes the place of one character,
    // and "view" is kept.
    Call("saveRenderedImage", {json(kAbcBase64), json("C:/Renderings"), json(WithNul("Kitchen", "view"))});
    const auto names = FileNames(OnDrive("Renderings"));
    ASSERT_THAT(names, SizeIs(1));
    EXPECT_TRUE(IsRenderingName(names[0], "Kitchen_view")) << names[0];
    // With the NUL in front, a cut would leave an empty name. The dialog must be offered "_view".
    Call("saveRenderingAs", {json(kAbcBase64), json("C:/Renderings"), json(WithNul("", "view"))});
    ASSERT_THAT(host.GetRecords().fileDialogs, SizeIs(1));
    EXPECT_TRUE(IsRenderingName(host.GetRecords().fileDialogs[0].defaultFileName, "_view"))
        << host.GetRecords().fileDialogs[0].defaultFileName;
}

// A folder path holding a NUL names no existing folder, even when the text
// before the NUL does: the default renderings folder is used.
TEST_F(RenderingCommandsTest, FolderPathWithANulNamesNoFolder) {
    auto& host = OpenPage();
    fs::create_directories(OnDrive("Renderings"));
    // The part before the NUL is the folder just created, so a reader that stopped there would
    // find it and use it.
    const std::string folder = WithNul("C:/Renderings", "zzz");

    Call("saveRenderedImage", {json(kAbcBase64), json(folder), json("x")});
    EXPECT_THAT(FileNames(RenderingsFolder()), SizeIs(1));
    EXPECT_THAT(Scripts(), ElementsAre(RenderDirectoryScript(PageText(RenderingsFolder()))));

    Call("saveRenderingAs", {json(kAbcBase64), json(folder), json("x")});
    Call("openRenderingsFolder", {json(folder)});
    Call("setRenderingsFolder", {json(folder)});
    const auto& fileDialogs = host.GetRecords().fileDialogs;
    // The save dialog comes first and the one showing the folder second, in the order of the
    // calls. The choosing command uses a folder dialog, recorded in a list of its own.
    ASSERT_THAT(fileDialogs, SizeIs(2));
    EXPECT_EQ(fileDialogs[0].defaultFolder, HostText(RenderingsFolder()));
    EXPECT_EQ(fileDialogs[1].defaultFolder, HostText(RenderingsFolder()));
    ASSERT_THAT(host.GetRecords().folderDialogs, SizeIs(1));
    // The choosing command treats the path like any missing folder and starts nowhere in
    // particular, without turning to the default folder.
    EXPECT_EQ(host.GetRecords().folderDialogs[0].defaultFolder, "");

    EXPECT_THAT(FileNames(OnDrive("Renderings")), IsEmpty());
    // Looks at each folder text the host was handed during all four calls, not just at where the
    // files and dialogs ended up.
    EXPECT_THAT(host.GetRecords().folderPathTexts, Each(Not(::testing::Truly(HoldsNul))));
}

// Bytes the C library's heap has handed out; 0 where it does not say.
std::size_t HeapInUse() {
#ifdef __linux__
    return mallinfo2().uordblks;
#else
    // Zero tells the test that no figure is to be had, and it then leaves out the heap comparison.
    // The limit on the records' own size is checked on all platforms.
    return 0;
#endif
}

// The host's records keep a long folder text by its length, start and
// digest, as the simulator's transcript keeps long scripts: a session whose
// page names a 1 MB folder in every call must not pile the texts up.
TEST_F(RenderingCommandsTest, LongFolderTextsAreRecordedByDigest) {
    auto& host = OpenPage();
    const std::string shortText = "C:/Renderings";
    // 1 << 20 is 1048576, and "C:/" adds 3, so the text is 1048579 characters long. That is the
    // number looked for in the record below.
    const std::string longText = "C:/" + std::string(1 << 20, 'a');
    const std::string otherLongText = "C:/" + std::string(1 << 20, 'b');
    const auto recordedBytes = [&] {
        std::size_t bytes = 0;
        // Capacity counts the memory a string holds, spare room included, where size would count
        // the characters in use.
        for (const auto& text : host.GetRecords().folderPathTexts) bytes += text.capacity();
        return bytes;
    };
    // One call first, so that what the first call sets up once is not counted.
    Call("saveRenderedImage", {json(kAbcBase64), json(longText), json("x")});
    host.ClearRecords();
    const std::size_t before = HeapInUse();
    // These 100 calls fill records 0 to 99, the other long text is record 100 and the short one
    // 101. The total of 102 also shows that each call leaves exactly one folder text.
    for (int call = 0; call < 100; ++call) Call("saveRenderedImage", {json(kAbcBase64), json(longText), json("x")});
    Call("saveRenderedImage", {json(kAbcBase64), json(otherLongText), json("x")});
    Call("saveRenderedImage", {json(kAbcBase64), json(shortText), json("x")});
    // Nor do the host's released folder identifiers keep their texts.
    if (before != 0) {
        // The limit is 20 MB. Keeping the 101 long texts of about 1 MB in full would take about
        // 101 MB, so the check has wide room on both sides.
        EXPECT_LT(HeapInUse() - before, std::size_t{20} << 20);
    }
    const auto& texts = host.GetRecords().folderPathTexts;
    ASSERT_THAT(texts, SizeIs(102));
    EXPECT_LT(recordedBytes(), std::size_t{20} << 20);
    // Each says how long the text was and tells different texts apart.
    EXPECT_EQ(texts[0], texts[99]);
    // Both long texts have the same length, so the length alone could not tell their records
    // apart.
    EXPECT_NE(texts[0], texts[100]);
    EXPECT_THAT(texts[0], ::testing::HasSubstr("1048579"));
    // Searching backwards from position 0 can match at the start only, so this asks whether the
    // record begins with "C:/aaaa". The message is cut to 80 characters to keep a failure
    // readable.
    EXPECT_EQ(texts[0].rfind("C:/aaaa", 0), 0u) << texts[0].substr(0, 80);
    EXPECT_EQ(texts[101], shortText);  // a short one stays as it came
}

TEST_F(RenderingCommandsTest, AddressWithANulReachesTheHostWhole) {
    auto& host = OpenPage();
    // The address is 20 characters with the NUL and the "b". The host must receive all of them,
    // where a text cut at the NUL would have 18.
    Call("openUrlExternalBrowser", {json(WithNul("https://tavro.ai/a", "b"))});
    EXPECT_THAT(host.GetRecords().openedAddresses, ElementsAre(WithNul("https://tavro.ai/a", "b")));
}

// --- UTF-8 check of argument texts ----------------------------------------------------

// The serialiser is the reference: a text it takes is read, one it refuses is
// reported with the serialiser's own message.
struct Utf8Case {
    const char* name;
    // A std::string rather than a plain pointer, because the Nul row has to carry its length of 3
    // past the zero byte.
    std::string bytes;
};

class ArgumentUtf8Test : public RenderingCommandsTest, public ::testing::WithParamInterface<Utf8Case> {};

TEST_P(ArgumentUtf8Test, AgreesWithTheSerialiser) {
    auto& host = OpenPage();
    // The https prefix gets every row past the scheme check, so the bytes alone decide whether the
    // address is opened.
    const std::string address = "https://x/" + GetParam().bytes;
    std::string refusal;
    // Asks the serialiser first, apart from the call under test. An empty refusal means it took
    // the text; otherwise its message becomes the expected error, so the rows need no verdict of
    // their own.
    try {
        tavro::SerializeCompact(json(address));
    } catch (const std::exception& error) {
        refusal = error.what();
    }
    Call("openUrlExternalBrowser", {json(address)});
    if (refusal.empty()) {
        EXPECT_THAT(host.GetRecords().openedAddresses, ElementsAre(address));
        EXPECT_THAT(Scripts(), IsEmpty());
    } else {
        EXPECT_THAT(host.GetRecords().openedAddresses, IsEmpty());
        EXPECT_THAT(Scripts(), ElementsAre(DomainErrorScript("open url external browser error: " + refusal +
                                                             ", location: error location unknown")));
    }
}

// The rows sit on both sides of each limit. ED 9F BF is U+D7FF, the last value before the
// surrogates, and ED A0 80 would be U+D800, the first of them. F4 8F BF BF is U+10FFFF, the last
// code point, and F4 90 80 80 would be one past it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ArgumentUtf8Test,
    ::testing::Values(
        // well-formed, up to the edges of each length and of the code space
        Utf8Case{"Ascii", "abc"}, Utf8Case{"TwoBytes", "\xC2\x80\xDF\xBF"}, Utf8Case{"ThreeBytes", "\xE0\xA0\x80\xEF\xBF\xBF"},
        Utf8Case{"ReplacementCharacter", "\xEF\xBF\xBD"}, Utf8Case{"BeforeSurrogates", "\xED\x9F\xBF"},
        Utf8Case{"AfterSurrogates", "\xEE\x80\x80"}, Utf8Case{"FourBytes", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        Utf8Case{"Nul", std::string("a\0b", 3)},
        // ill-formed: overlongs, surrogates, past U+10FFFF, cut or stray bytes
        Utf8Case{"OverlongNul", "\xC0\x80"}, Utf8Case{"OverlongTwo", "\xC1\xBF"}, Utf8Case{"OverlongThree", "\xE0\x9F\xBF"},
        Utf8Case{"OverlongFour", "\xF0\x8F\xBF\xBF"}, Utf8Case{"Surrogate", "\xED\xA0\x80"},
        Utf8Case{"PastTheCodeSpace", "\xF4\x90\x80\x80"}, Utf8Case{"LeadF5", "\xF5\x80\x80\x80"},
        Utf8Case{"StrayContinuation", "a\x80"}, Utf8Case{"CutAtTheEnd", "\xE2\x82"},
        Utf8Case{"CutBeforeAscii", "\xE2\x82z"}, Utf8Case{"ByteFF", "\xFF"},
        Utf8Case{"BadAfterGoodNonAscii", "\xC3\xBC\xC3\xBC\xFE"}),
    [](const auto& info) { return std::string(info.param.name); });

// The exact refusal, pinned: the serialiser names the bad byte and its index.
TEST_F(RenderingCommandsTest, InvalidUtf8RefusalNamesTheByte) {
    OpenPage();
    // The prefix takes indexes 0 to 9, the good two-byte character 10 and 11, and the cut sequence
    // 12 and 13. The byte named is the "z" at 14, 0x7A, where a continuation byte was due, not the
    // lead byte at 12.
    Call("openUrlExternalBrowser", {json("https://x/\xC3\xBC\xE2\x82z")});
    EXPECT_THAT(Scripts(), ElementsAre(DomainErrorScript(
                               "open url external browser error: [json.exception.type_error.316] invalid UTF-8 "
                               "byte at index 14: 0x7A, location: error location unknown")));
}

}  // namespace
}  // namespace vwtest
