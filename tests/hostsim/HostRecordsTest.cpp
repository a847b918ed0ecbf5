// What the simulated hosts write into the transcript for a dialog: the same
// fields with the same meaning on both hosts, places in the host's Windows
// form. Without a browser.

#include <gtest/gtest.h>

#include "hosts/HostMode.h"

namespace hostsim {
namespace {

TEST(HostRecords, AHostPathSplitsIntoItsFolderAndName) {
    const struct {
        const char* text;
        std::optional<std::string> folder;
        std::string name;
    } rows[] = {
        {"C:\\Out\\a.jpeg", "C:\\Out", "a.jpeg"},
        {"C:/Out/sub/a.jpeg", "C:/Out/sub", "a.jpeg"},
        {"C:\\Out/mixed\\a b.jpeg", "C:\\Out/mixed", "a b.jpeg"},
        // At the top of the drive the folder is the drive's own.
        {"C:\\a.jpeg", "C:\\", "a.jpeg"},
        {"C:/a.jpeg", "C:/", "a.jpeg"},
        // A bare name has no folder; a folder text no name.
        {"a.jpeg", std::nullopt, "a.jpeg"},
        {"C:\\Out\\", "C:\\Out", ""},
        {"", std::nullopt, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto [folder, name] = SplitHostPath(row.text);
        EXPECT_EQ(folder, row.folder);
        EXPECT_EQ(name, row.name);
    }
}

TEST(HostRecords, ADialogsAnswerIsRecordedInTheHostsWindowsForm) {
    const simhost::SimulatedDrive drive(std::filesystem::temp_directory_path() / "tavro-host-records-drive");
    DialogChoice one{DialogChoice::Kind::kConfirm, {"C:/Out/chosen.jpeg"}};
    DialogChoice two{DialogChoice::Kind::kConfirm, {"C:/R/a.jpeg", "C:\\R/b.jpeg"}};
    DialogChoice cancel{DialogChoice::Kind::kCancel, {}};
    cancel.automatic = true;
    const struct {
        DialogKind kind;
        std::optional<std::string> title, folder, fileName;
        DialogChoice choice;
        nlohmann::json expected;
    } rows[] = {
        {DialogKind::kSave, "Save As", "C:\\Out", "a.jpeg", one,
         {{"dialog", "save"}, {"title", "Save As"}, {"folder", "C:\\Out"}, {"fileName", "a.jpeg"},
          {"answer", {{"confirm", "C:\\Out\\chosen.jpeg"}}}}},
        {DialogKind::kOpen, std::nullopt, std::nullopt, std::nullopt, two,
         {{"dialog", "open"}, {"title", nullptr}, {"folder", nullptr}, {"fileName", nullptr},
          {"answer", {{"confirm", {"C:\\R\\a.jpeg", "C:\\R\\b.jpeg"}}}}}},
        {DialogKind::kFolder, "Pick", "C:\\R", std::nullopt, cancel,
         {{"dialog", "folder"}, {"title", "Pick"}, {"folder", "C:\\R"}, {"fileName", nullptr},
          {"answer", {{"cancel", true}, {"automatic", true}}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected.dump());
        EXPECT_EQ(DialogRecord(drive, row.kind, row.title, row.folder, row.fileName, row.choice), row.expected);
    }
}

}  // namespace
}  // namespace hostsim
