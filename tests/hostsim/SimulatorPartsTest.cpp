// The simulator's own pure parts, without a browser: what the page folder
// answers, and how dialogs are answered from a dialogs file.

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Base64Text.h"
#include "BridgeCalls.h"
#include "DialogPolicy.h"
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

TEST(Base64Text, EncodesWithPadding) {
    const std::pair<std::string, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(EncodeBase64(bytes), text) << text;
}

TEST(BridgeCalls, OnlyWellFormedCallsAreDecoded) {
    const std::pair<const char*, bool> cases[] = {
        // The two forms the machinery sends.
        {R"({"name": "tavroIntegrator.getPreviewImage", "args": []})", true},
        {R"({"name": "tavroIntegrator.getPreviewImage"})", true},
        {R"({"id": 3, "object": "ACAPI", "name": "getPreviewImage"})", true},
        {R"({"id": 3, "object": "ACAPI", "name": "saveRenderedImage", "value": ["a", "b"]})", true},
        // Anything else.
        {"not json", false},
        {"[1]", false},
        {R"({"name": 7})", false},
        {R"({"name": "getPreviewImage", "object": 3, "id": 1})", false},
        {R"({"object": "ACAPI", "name": "getPreviewImage", "id": "one"})", false},
        {R"({"object": "ACAPI", "name": "getPreviewImage"})", false},
        {R"({"id": 1, "name": "getPreviewImage"})", false},
        {R"({"name": "tavroIntegrator.x", "args": "a"})", false},
        {R"({"name": "tavroIntegrator.x", "value": 1})", false},
        // A lone surrogate escape holds no text a host could be given.
        {R"({"name": "tavroIntegrator.x", "args": ["\ud800"]})", false},
    };
    for (const auto& [payload, decoded] : cases) EXPECT_EQ(DecodeBridgeCall(payload).has_value(), decoded) << payload;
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
        {R"([])", "the dialogs file holds one JSON object"},
        {R"({"print": []})", "unknown dialog kind \"print\" (save, folder, open)"},
        {R"({"save": {"cancel": true}})", "\"save\" holds a list of answers"},
        {R"({"save": [{"confirm": 3}]})", "save[0]: confirm takes a path text or a list of them"},
        {R"({"open": [{"cancel": true, "empty": true}]})",
         "open[0]: each answer is an object with one of confirm, cancel, empty, fail"},
        {R"({"folder": [{"maybe": true}]})", "folder[0]: unknown answer {\"maybe\":true}"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        try {
            DialogPolicy::FromJson(nlohmann::json::parse(text));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), reason);
        }
    }
}

}  // namespace
}  // namespace hostsim
