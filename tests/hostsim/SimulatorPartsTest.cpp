// The simulator's own pure parts, without a browser: what the page folder
// answers, and how dialogs are answered from a dialogs file.

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DialogPolicy.h"
#include "FileWatch.h"
#include "PageFiles.h"
#include "../core/TempFolder.h"

namespace hostsim {
namespace {

TEST(PageFiles, AnswersOnlyFilesInsideTheFolder) {
    tavro::testing::TempFolder temp;
    const std::filesystem::path folder = temp.path() / "page";
    std::filesystem::create_directories(folder / "js");
    std::ofstream(folder / "index.html") << "<p>home</p>";
    std::ofstream(folder / "js" / "app.js") << "go()";
    std::ofstream(folder / "my page.html") << "spaced";
    std::ofstream(temp.path() / "secret.txt") << "outside";
    PageFiles files(folder);

    struct Case {
        const char* path;
        const char* body;  // null: not answered
        const char* type;
    };
    const Case cases[] = {
        {"/", "<p>home</p>", "text/html; charset=utf-8"},
        {"/index.html?v=2#top", "<p>home</p>", "text/html; charset=utf-8"},
        {"/js/app.js", "go()", "text/javascript; charset=utf-8"},
        {"/my%20page.html", "spaced", "text/html; charset=utf-8"},
        {"/missing.css", nullptr, nullptr},
        // Nothing outside the folder, however it is spelt.
        {"/../secret.txt", nullptr, nullptr},
        {"/js/../../secret.txt", nullptr, nullptr},
        {"/%2e%2e/secret.txt", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<PageFile> file = files.Find(c.path);
        if (c.body == nullptr) {
            EXPECT_FALSE(file.has_value());
            continue;
        }
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->body, c.body);
        EXPECT_EQ(file->contentType, c.type);
    }
}

TEST(PageFiles, PathOfAnAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://localhost:8080", "/"},
        {"http://localhost:8080/", "/"},
        {"http://localhost:8080/a/b.js?x=1", "/a/b.js"},
        {"http://localhost:8080/page#part", "/page"},
    };
    for (const auto& [address, path] : cases) EXPECT_EQ(PageFiles::PathOf(address), path) << address;
}

std::string Answered(DialogPolicy& policy, DialogKind kind, const std::string& preselected = "C:/R/pre.jpeg") {
    return policy.Next(kind, preselected).ToJson().dump();
}

TEST(DialogPolicy, AnswersInOrderThenAutomatically) {
    DialogPolicy policy = DialogPolicy::FromJson(nlohmann::json::parse(R"({
        "save":   [{"confirm": "C:/Out/first.jpeg"}, {"cancel": true}],
        "folder": [{"confirm": "C:/Renderings"}, {"empty": true}, {"fail": true}],
        "open":   [{"confirm": ["C:/R/a.jpeg", "C:/R/b.jpeg"]}]})"));

    EXPECT_EQ(Answered(policy, DialogKind::kSave), R"({"confirm":"C:/Out/first.jpeg"})");
    EXPECT_EQ(Answered(policy, DialogKind::kSave), R"({"cancel":true})");
    // The list ran out: the save dialog confirms its preselected file.
    EXPECT_EQ(Answered(policy, DialogKind::kSave), R"({"automatic":true,"confirm":"C:/R/pre.jpeg"})");

    EXPECT_EQ(Answered(policy, DialogKind::kFolder), R"({"confirm":"C:/Renderings"})");
    EXPECT_EQ(Answered(policy, DialogKind::kFolder), R"({"empty":true})");
    EXPECT_EQ(Answered(policy, DialogKind::kFolder), R"({"fail":true})");
    EXPECT_EQ(Answered(policy, DialogKind::kFolder), R"({"automatic":true,"confirm":"C:/Renderings"})");

    EXPECT_EQ(Answered(policy, DialogKind::kOpen), R"({"confirm":["C:/R/a.jpeg","C:/R/b.jpeg"]})");
    EXPECT_EQ(Answered(policy, DialogKind::kOpen), R"({"automatic":true,"cancel":true})");
}

TEST(DialogPolicy, RejectsMalformedFilesWithAReadableReason) {
    const std::pair<const char*, const char*> cases[] = {
        // wrongly shaped
        {R"([])", "the dialogs file holds one JSON object"},
        {R"({"print": []})", "unknown dialog kind \"print\" (save, folder, open)"},
        {R"({"save": {"cancel": true}})", "\"save\" holds a list of answers"},
        {R"({"save": [{"confirm": 3}]})", "save[0]: confirm takes one path text"},
        {R"({"folder": [{"cancel": true}, {"confirm": ["C:/a", "C:/b"]}]})", "folder[1]: confirm takes one path text"},
        {R"({"open": [{"confirm": []}]})", "open[0]: confirm takes a path text or a list of them"},
        {R"({"open": [{"confirm": ["C:/a", 5]}]})", "open[0]: confirm takes path texts"},
        {R"({"open": [{"cancel": true, "empty": true}]})",
         "open[0]: each answer is an object with one of confirm, cancel, empty, fail"},
        {R"({"folder": [{"maybe": true}]})", "folder[0]: unknown answer {\"maybe\":true}"},
        // places that are not on the simulated drive C:
        {R"({"folder": [{"confirm": "relative/dir"}]})",
         "folder[0]: confirm names places under C:/ or C:\\ (the simulated drive), not \"relative/dir\""},
        {R"({"save": [{"cancel": true}, {"confirm": "/tmp/out.jpeg"}]})",
         "save[1]: confirm names places under C:/ or C:\\ (the simulated drive), not \"/tmp/out.jpeg\""},
        {R"({"open": [{"confirm": ["C:/R/a.jpeg", "D:\\b.jpeg"]}]})",
         "open[0]: confirm names places under C:/ or C:\\ (the simulated drive), not \"D:\\\\b.jpeg\""},
        {R"({"folder": [{"confirm": "C:relative"}]})",
         "folder[0]: confirm names places under C:/ or C:\\ (the simulated drive), not \"C:relative\""},
        {R"({"folder": [{"confirm": ""}]})",
         "folder[0]: confirm names places under C:/ or C:\\ (the simulated drive), not \"\""},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        try {
            DialogPolicy::FromJson(nlohmann::json::parse(text));
            ADD_FAILURE() << "accepted";
        } catch (const DialogFileError& error) {
            EXPECT_STREQ(error.what(), reason);
        }
    }
}

TEST(DialogPolicy, FileFaultsNameTheFile) {
    tavro::testing::TempFolder temp;
    const std::filesystem::path file = temp.path() / "dialogs.json";
    const std::string name = file.string();
    const std::pair<const char*, std::string> cases[] = {
        {"", name + ": not valid JSON at byte 1"},
        {R"({"save": [{"confirm": "C:/a.jpeg"},]})", name + ": not valid JSON at byte 36"},
        {"{\"save\": [{\"confirm\": \"C:/\xff.jpeg\"}]}", name + ": not valid JSON at byte 27"},
        {R"({"open": [{"confirm": "x"}]})",
         name + ": open[0]: confirm names places under C:/ or C:\\ (the simulated drive), not \"x\""},
    };
    for (const auto& [content, reason] : cases) {
        SCOPED_TRACE(content);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        try {
            DialogPolicy::FromFile(file);
            ADD_FAILURE() << "accepted";
        } catch (const DialogFileError& error) {
            EXPECT_EQ(error.what(), reason);
        }
    }
    for (const auto& [missing, reason] :
         {std::pair{temp.path() / "missing.json", (temp.path() / "missing.json").string() + ": cannot read the dialogs file"},
          std::pair{temp.path(), temp.path().string() + ": a folder, not a dialogs file"}}) {
        try {
            DialogPolicy::FromFile(missing);
            ADD_FAILURE() << "accepted " << missing;
        } catch (const DialogFileError& error) {
            EXPECT_EQ(error.what(), reason);
        }
    }
}

// What the transcript lists as written: each file once, as the simulated
// machine names it; a temporary file renamed into place shows as its target;
// a file off the drive is listed and marked.
TEST(FileWatch, ListsEveryFileThisThreadWrote) {
    tavro::testing::TempFolder temp;
    const std::filesystem::path root = temp.path() / "drive";
    std::filesystem::create_directories(root / "Out");
    simhost::DriveMapping mapping{simhost::SimulatedDrive(root)};
    FileWatch watch(root);
    auto write = [](const std::string& path, const char* text) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fputs(text, file);
        std::fclose(file);
    };
    write("C:\\Out\\a.jpeg", "first");
    write("C:/Out/a.jpeg", "second");
    write("C:\\Out\\b.jpeg.partial", "b");
    ASSERT_EQ(std::rename("C:\\Out\\b.jpeg.partial", "C:\\Out\\b.jpeg"), 0);
    write((temp.path() / "off.txt").string(), "off");

    std::vector<nlohmann::json> entries;
    for (const WrittenFile& file : watch.Changes()) entries.push_back(file.ToJson(root));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["path"], "C:/Out/a.jpeg");
    EXPECT_EQ(entries[0]["size"], 6);
    EXPECT_EQ(entries[0]["native"], (root / "Out/a.jpeg").string());
    EXPECT_EQ(entries[1]["path"], "C:/Out/b.jpeg");
    EXPECT_FALSE(entries[1].contains("outsideDrive"));
    EXPECT_EQ(entries[2]["path"], (temp.path() / "off.txt").string());
    EXPECT_EQ(entries[2]["outsideDrive"], true);
    EXPECT_TRUE(watch.Changes().empty());
}

}  // namespace
}  // namespace hostsim
