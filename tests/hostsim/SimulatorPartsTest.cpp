// The simulator's own pure parts, without a browser: what the page folder
// answers, how dialogs are answered from a dialogs file, what the session
// wrote, what an interactive page reloads for, how shelved scripts are
// served and how the process asks for large pages.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "page/Base64Text.h"
#include "session/BridgeCalls.h"
#include "hosts/DialogPolicy.h"
#include "session/HostMemory.h"
#include "simhost/SimulatedDrive.h"
#include "serving/HttpPageServer.h"
#include "serving/PageFiles.h"
#include "serving/PageFolderWatch.h"
#include "serving/PageRequests.h"
#include "session/Transcript.h"
#include "page/ScriptShelf.h"
#include "page/Utf16Pieces.h"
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
        // the flag answers mean something only when true
        {R"({"save": [{"cancel": false}]})", "save[0]: cancel takes true, not false"},
        {R"({"folder": [{"empty": 1}]})", "folder[0]: empty takes true, not 1"},
        {R"({"open": [{"fail": "yes"}]})", "open[0]: fail takes true, not \"yes\""},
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

// A real save dialog confirms files only in folders that exist: a scripted
// save into a missing one reaches the plug-in as a cancel, and the policy
// keeps why. Folder answers and the automatic ones are not refused.
TEST(DialogPolicy, ASaveIntoAMissingFolderIsRefusedWhenItsDialogIsAnswered) {
    tavro::testing::TempFolder temp;
    std::filesystem::create_directories(temp.path() / "Out");
    const simhost::SimulatedDrive drive(temp.path());
    const char* const missing =
        "the dialogs file's save[1] saves \"C:/Missing/b.jpeg\" into the folder \"C:/Missing\", which does not exist "
        "on the simulated drive: a save dialog cannot confirm a file there (create the folder first, for example "
        "with a folder answer, which creates its folder)";
    DialogPolicy policy = DialogPolicy::FromJson(nlohmann::json::parse(R"({
        "save":   [{"confirm": "C:/Out/a.jpeg"}, {"confirm": "C:/Missing/b.jpeg"}, {"confirm": "C:\\Out\\c.jpeg"},
                   {"confirm": "C:/top.jpeg"}, {"confirm": "C:/Missing/d.jpeg"}],
        "folder": [{"confirm": "C:/Missing"}]})"));
    const std::pair<DialogKind, std::string> answers[] = {
        {DialogKind::kSave, R"({"confirm":"C:/Out/a.jpeg"})"},
        {DialogKind::kSave, nlohmann::json({{"cancel", true}, {"refused", missing}}).dump()},
        {DialogKind::kSave, R"({"confirm":"C:\\Out\\c.jpeg"})"},
        {DialogKind::kSave, R"({"confirm":"C:/top.jpeg"})"},
        // Refused again, and the first refusal is the one kept.
        {DialogKind::kSave, R"({"cancel":true,"refused":"the dialogs file's save[4] saves)"},
        {DialogKind::kFolder, R"({"confirm":"C:/Missing"})"},
        {DialogKind::kSave, R"({"automatic":true,"confirm":"C:/Nowhere/pre.jpeg"})"},
    };
    EXPECT_FALSE(policy.Refusal());
    for (const auto& [kind, expected] : answers) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(policy.Answer(kind, drive, "C:/Nowhere/pre.jpeg").ToJson().dump().substr(0, expected.size()), expected);
    }
    EXPECT_EQ(policy.Refusal(), std::optional<std::string>(missing));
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

TEST(PageFolderWatch, WhatCountsAsAChangeToThePage) {
    const std::pair<const char*, bool> cases[] = {
        // the page's own files, at any depth
        {"index.html", true},
        {"js/app.js", true},
        {"assets/img/logo.png", true},
        // editors' swap, backup and lock files
        {".index.html.swp", false},
        {"index.html~", false},
        {"js/.#app.js", false},
        // folders filled by tools
        {"node_modules/lib/index.js", false},
        {".git/index", false},
        {"js/.cache/app.js", false},
    };
    for (const auto& [file, counts] : cases) EXPECT_EQ(CountsAsPageChange(file), counts) << file;
}

// Saved, moved into place, deleted, in a folder made or moved in after the
// watch began; each change is told once. The page folder itself may lie in a
// hidden folder.
TEST(PageFolderWatch, SeesEverySaveUnderTheFolder) {
    tavro::testing::TempFolder temp;
    const std::filesystem::path folder = temp.path() / ".work" / "page";
    std::filesystem::create_directories(folder / "js");
    std::filesystem::create_directories(folder / "node_modules");
    std::ofstream(folder / "old.css") << "a{}";
    PageFolderWatch watch(folder);
    EXPECT_EQ(watch.Changed(), std::nullopt);

    std::ofstream(folder / "js" / "app.js") << "go()";
    EXPECT_EQ(watch.Changed(), folder / "js" / "app.js");
    EXPECT_EQ(watch.Changed(), std::nullopt);

    std::ofstream(folder / ".app.js.swp") << "swap";
    std::ofstream(folder / "node_modules" / "x.js") << "x";
    EXPECT_EQ(watch.Changed(), std::nullopt);

    std::ofstream(folder / "index.html.tmp~") << "<p>new</p>";
    std::filesystem::rename(folder / "index.html.tmp~", folder / "index.html");
    EXPECT_EQ(watch.Changed(), folder / "index.html");

    std::filesystem::remove(folder / "old.css");
    EXPECT_EQ(watch.Changed(), folder / "old.css");

    std::filesystem::create_directories(folder / "img");
    EXPECT_EQ(watch.Changed(), std::nullopt);
    std::ofstream(folder / "img" / "logo.svg") << "<svg/>";
    EXPECT_EQ(watch.Changed(), folder / "img" / "logo.svg");

    // A folder copied in whole, its files written before it was seen.
    std::filesystem::create_directories(temp.path() / "fonts" / "latin");
    std::ofstream(temp.path() / "fonts" / "latin" / "a.woff2") << "font";
    std::filesystem::rename(temp.path() / "fonts", folder / "fonts");
    EXPECT_EQ(watch.Changed(), folder / "fonts" / "latin" / "a.woff2");
    std::ofstream(folder / "fonts" / "latin" / "b.woff2") << "font";
    EXPECT_EQ(watch.Changed(), folder / "fonts" / "latin" / "b.woff2");
}

// One HTTP/1.0 GET to the loopback; the status line of the answer. The Host
// is the page's own unless one is given.
std::string StatusOf(int port, const std::string& target, std::string host = {}) {
    if (host.empty()) host = "localhost:" + std::to_string(port);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + target + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
        if (write(socket, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char chunk[512];
            while (answer.find("\r\n") == std::string::npos) {
                const ssize_t got = read(socket, chunk, sizeof chunk);
                if (got <= 0) break;
                answer.append(chunk, static_cast<std::size_t>(got));
            }
        }
    }
    close(socket);
    return answer.substr(0, answer.find("\r\n"));
}

// The development server answers the page's names alone, and tells which of
// the page's requests it refused, each once, with the query the page sent.
TEST(HttpPageServer, RefusesOtherNamesDotFilesAndMalformedPathsAndListsThem) {
    tavro::testing::TempFolder temp;
    std::ofstream(temp.path() / "index.html") << "<p>home</p>";
    std::ofstream(temp.path() / ".env") << "SECRET=1";
    std::filesystem::create_directories(temp.path() / ".git");
    std::ofstream(temp.path() / ".git" / "config") << "[core]";
    std::ofstream(temp.path() / "a.png") << "png";
    PageFiles files(temp.path());
    HttpPageServer server(files);
    int port = 0;
    for (int candidate = 18080; candidate < 18180 && port == 0; ++candidate) {
        if (server.Start(candidate)) port = candidate;
    }
    ASSERT_NE(port, 0) << "no free loopback port";
    const std::string own = ":" + std::to_string(port);
    struct Row {
        std::string target;
        std::string host;  // empty: the page's own
        const char* status;
        const char* reason;  // the record; null: answered
    };
    const Row rows[] = {
        {"/index.html", "", "HTTP/1.1 200 OK", nullptr},
        {"/index.html", "127.0.0.1" + own, "HTTP/1.1 200 OK", nullptr},
        {"/index.html", "LocalHost" + own, "HTTP/1.1 200 OK", nullptr},
        {"/index.html", "localhost:8080", "HTTP/1.1 200 OK", nullptr},  // forwarded from the page's address
        {"/missing.js?v=2", "", "HTTP/1.1 404 Not Found", "HTTP 404 Not Found"},
        // A name that someone else's DNS answer points here.
        {"/index.html", "evil.example" + own, "HTTP/1.1 403 Forbidden", "HTTP 403 Forbidden (the Host evil.example"},
        {"/index.html", "localhost", "HTTP/1.1 403 Forbidden", "HTTP 403 Forbidden (the Host localhost "},
        // Dot-files and dot-folders, however spelt.
        {"/.env", "", "HTTP/1.1 403 Forbidden", "HTTP 403 Forbidden (a dot-file"},
        {"/.git/config", "", "HTTP/1.1 403 Forbidden", "HTTP 403 Forbidden (a dot-file"},
        {"/%2eenv", "", "HTTP/1.1 403 Forbidden", "HTTP 403 Forbidden (a dot-file"},
        {"/../secret.txt", "", "HTTP/1.1 403 Forbidden", "HTTP 403 Forbidden (a dot-file"},
        // A NUL cuts no name short, and a bad escape names nothing.
        {"/index.html%00.png", "", "HTTP/1.1 400 Bad Request", "HTTP 400 Bad Request (a malformed path)"},
        {"/a.png%00", "", "HTTP/1.1 400 Bad Request", "HTTP 400 Bad Request (a malformed path)"},
        {"/index%zz.html", "", "HTTP/1.1 400 Bad Request", "HTTP 400 Bad Request (a malformed path)"},
        {"/index.html%2", "", "HTTP/1.1 400 Bad Request", "HTTP 400 Bad Request (a malformed path)"},
    };
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        EXPECT_EQ(StatusOf(port, row.target, row.host), row.status) << row.target << " Host " << row.host;
        if (row.reason) expected.push_back(row.reason);
    }
    const std::vector<HttpPageServer::Refused> refused = server.TakeRefused();
    ASSERT_EQ(refused.size(), expected.size());
    for (std::size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(refused[i].reason.rfind(expected[i], 0), 0u) << refused[i].reason;
    }
    EXPECT_EQ(refused[0].address, "http://localhost:8080/missing.js?v=2");
    EXPECT_EQ(refused[1].address, "http://evil.example" + own + "/index.html");
    EXPECT_THAT(server.TakeRefused(), ::testing::IsEmpty());
}

TEST(PageFiles, DotFilesAreServedWhenAsked) {
    tavro::testing::TempFolder temp;
    std::filesystem::create_directories(temp.path() / ".well-known");
    std::ofstream(temp.path() / ".well-known" / "a.json") << "{}";
    std::ofstream(temp.path() / "outside.txt") << "no";
    std::filesystem::create_directories(temp.path() / "page");
    EXPECT_EQ(PageFiles(temp.path()).Answer("/.well-known/a.json").status, 403);
    ASSERT_TRUE(PageFiles(temp.path(), "index.html", true).Find("/.well-known/a.json"));
    // Still nothing outside the folder.
    EXPECT_EQ(PageFiles(temp.path() / "page", "index.html", true).Answer("/../outside.txt").status, 404);
}

// A script's record keeps its length, a prefix that cuts no character and
// its digest: a long interactive session's transcript grows by records, not
// by the scripts' texts.
// A transcript written where a longer one lay (the same --transcript file
// for a second, shorter session) is the new one alone: none of the old tail
// may stay behind it, which would make the file invalid JSON.
TEST(Transcript, WrittenOverALongerOneIsTheNewOneAlone) {
    tavro::testing::TempFolder temp;
    const auto file = temp.path() / "transcript.json";
    Transcript longer;
    for (int i = 0; i < 200; ++i) longer.Log("console", {{"text", std::string(100, 'x')}});
    ASSERT_EQ(longer.WriteTo(file), std::nullopt);
    const auto longSize = std::filesystem::file_size(file);

    Transcript shorter;
    shorter.Log("session", {{"host", "archicad"}});
    ASSERT_EQ(shorter.WriteTo(file), std::nullopt);
    EXPECT_LT(std::filesystem::file_size(file), longSize);
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const nlohmann::json read = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(read.is_discarded()) << "not JSON: ..." << text.substr(text.size() > 200 ? text.size() - 200 : 0);
    EXPECT_EQ(read, shorter.Data());
}

TEST(Transcript, ScriptsAreKeptAsLengthPrefixAndDigest) {
    struct Case {
        std::string text;
        std::size_t prefixBytes;
        const char* sha256;
    };
    std::string cut = std::string(119, 'a') + "\u20ac";  // the euro sign would straddle byte 120
    const Case cases[] = {
        {"", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1 << 20, 'x'), Transcript::kPrefixLength, nullptr},
        {cut, 119, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        const nlohmann::json record = Transcript::Digest(c.text);
        EXPECT_EQ(record["length"], c.text.size());
        EXPECT_EQ(record["prefix"], c.text.substr(0, c.prefixBytes));
        EXPECT_EQ(record["sha256"].get<std::string>().size(), 64u);
        if (c.sha256 != nullptr) {
            EXPECT_EQ(record["sha256"], c.sha256);
        }
        EXPECT_EQ(record.size(), 3u);
    }
    EXPECT_NE(Transcript::Digest("a")["sha256"], Transcript::Digest("b")["sha256"]);
}

}  // namespace

void PrintTo(const FailedRequest& failed, std::ostream* out) { *out << failed.address << ": " << failed.reason; }

namespace {

// Which of the page's requests count as failed, from the browser's events.
TEST(PageRequests, FailuresOfThePagesOwnRequests) {
    auto sent = [](const char* id, const char* url, const char* type = "Script") {
        return std::pair<std::string, nlohmann::json>{
            "Network.requestWillBeSent", {{"requestId", id}, {"type", type}, {"request", {{"url", url}}}}};
    };
    auto answered = [](const char* id, int status, const char* text) {
        return std::pair<std::string, nlohmann::json>{
            "Network.responseReceived", {{"requestId", id}, {"response", {{"status", status}, {"statusText", text}}}}};
    };
    auto lost = [](const char* id, const char* error, bool canceled = false) {
        return std::pair<std::string, nlohmann::json>{
            "Network.loadingFailed", {{"requestId", id}, {"errorText", error}, {"canceled", canceled}}};
    };
    PageRequests requests("http://localhost:8080");
    const std::vector<std::pair<std::string, nlohmann::json>> events = {
        sent("1", "https://api.example.com/a"), answered("1", 500, "Internal Server Error"),
        sent("2", "https://api.example.com/b"), answered("2", 404, ""),
        sent("3", "https://api.example.com/c"), answered("3", 200, "OK"),
        {"Network.loadingFinished", {{"requestId", "3"}}},
        sent("4", "http://no-such-host.example/"), lost("4", "net::ERR_NAME_NOT_RESOLVED"),
        // the page's own abort, and an answer to a request never seen
        sent("5", "https://api.example.com/slow"), lost("5", "net::ERR_ABORTED", true),
        answered("6", 404, "Not Found"),
        // the serving side tells of the page folder's own answers
        sent("7", "http://localhost:8080/missing.js"), answered("7", 404, "Not Found"),
        // nothing to fail: made by the page, or the browser's own
        sent("8", "data:text/plain,x"), lost("8", "net::ERR_INVALID_URL"),
        sent("9", "http://localhost:8080/favicon.ico", "Other"), answered("9", 404, "Not Found"),
        // malformed events change nothing
        {"Network.responseReceived", {{"requestId", "1"}, {"response", "odd"}}},
        {"Network.requestWillBeSent", {{"requestId", "10"}, {"request", 7}}},
    };
    std::vector<FailedRequest> failed;
    for (const auto& [method, params] : events) {
        for (FailedRequest& one : requests.Observe(method, params)) failed.push_back(std::move(one));
    }
    EXPECT_EQ(failed, (std::vector<FailedRequest>{{"https://api.example.com/a", "HTTP 500 Internal Server Error"},
                                                  {"https://api.example.com/b", "HTTP 404"},
                                                  {"http://no-such-host.example/", "net::ERR_NAME_NOT_RESOLVED"}}));

    // Serving nothing, the browser's word on the page's own host counts.
    PageRequests unserved("");
    unserved.Observe("Network.requestWillBeSent", {{"requestId", "1"}, {"request", {{"url", "http://localhost:8080/a.js"}}}});
    EXPECT_EQ(unserved.Observe("Network.responseReceived", {{"requestId", "1"}, {"response", {{"status", 404}}}}),
              (std::vector<FailedRequest>{{"http://localhost:8080/a.js", "HTTP 404"}}));
}

}  // namespace
}  // namespace hostsim

namespace hostsim {
namespace {

// A shelved script is served from the plug-in's own text, once, beside the
// page files, and not at all once withdrawn.
TEST(HostMemory, LargePagesJoinTheCallersOwnSetting) {
    struct Case {
        const char* given;
        std::optional<std::string> tunables;
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
        // The caller said how large pages are used: that holds.
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.check=3:glibc.malloc.hugetlb=2", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TunablesWithLargePages(c.given), c.tunables) << (c.given ? c.given : "(none)");
}

// The new start gives the caller's setting back before anything starts a
// child: Chromium gets the environment the simulator was given.
TEST(HostMemory, TheNewStartGivesTheCallersSettingBack) {
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    char name[] = "tavro-hostsim";
    char* argv[] = {name, nullptr};

    setenv("GLIBC_TUNABLES", "glibc.malloc.check=3:glibc.malloc.hugetlb=1", 1);
    setenv("TAVRO_HOSTSIM_CALLERS_GLIBC_TUNABLES", "=glibc.malloc.check=3", 1);
    StartWithLargePages(argv);
    ASSERT_NE(std::getenv("GLIBC_TUNABLES"), nullptr);
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.check=3");
    EXPECT_EQ(std::getenv("TAVRO_HOSTSIM_CALLERS_GLIBC_TUNABLES"), nullptr);

    // A caller without the setting: it is gone again.
    setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
    setenv("TAVRO_HOSTSIM_CALLERS_GLIBC_TUNABLES", "-", 1);
    StartWithLargePages(argv);
    EXPECT_EQ(std::getenv("GLIBC_TUNABLES"), nullptr);
    EXPECT_EQ(std::getenv("TAVRO_HOSTSIM_CALLERS_GLIBC_TUNABLES"), nullptr);

    if (kept) {
        setenv("GLIBC_TUNABLES", kept->c_str(), 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
}

TEST(ScriptShelf, ServesEachScriptOnceWhileShelved) {
    tavro::testing::TempFolder temp;
    std::ofstream(temp.path() / "index.html") << "<p>home</p>";
    PageFiles files(temp.path());
    ScriptShelf shelf;
    HttpPageServer server(files, &shelf);
    const std::optional<int> port = server.StartOnAnyPort();
    ASSERT_TRUE(port);
    httplib::Client client("127.0.0.1", *port);

    // Larger than one chunk of the transfer, and not all of it ASCII.
    std::string script(9u << 20, 'x');
    script.replace(script.size() / 2, 4, "\xC3\xBC\xC3\xBC");
    const std::string path = shelf.Offer(script);
    const std::string later = "later();";  // the shelf keeps no copy: it must outlive its path
    const std::string other = shelf.Offer(later);
    // A host string's text arrives as UTF-8, a surrogate pair whole across
    // the pieces it is converted in.
    std::u16string script16(3u << 20, u'y');
    script16[Utf16Pieces::kUnits - 1] = 0xD83D;
    script16[Utf16Pieces::kUnits] = 0xDE00;
    script16.back() = 0xD800;  // a lone surrogate at the very end
    const std::string path16 = shelf.Offer(script16);
    EXPECT_TRUE(ScriptShelf::IsShelfPath(path));
    EXPECT_NE(path, other);

    auto first = client.Get(path.c_str());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_TRUE(first->body == script);
    EXPECT_EQ(first->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(first->get_header_value("Cache-Control"), "no-store");
    auto first16 = client.Get(path16.c_str());
    ASSERT_TRUE(first16);
    EXPECT_EQ(first16->status, 200);
    EXPECT_TRUE(first16->body == tavro::Utf16ToUtf8(script16));
    EXPECT_EQ(first16->body.substr(Utf16Pieces::kUnits - 1, 4), "\xF0\x9F\x98\x80");
    shelf.Withdraw(path16);
    auto again = client.Get(path.c_str());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 404);

    shelf.Withdraw(other);
    auto withdrawn = client.Get(other.c_str());
    ASSERT_TRUE(withdrawn);
    EXPECT_EQ(withdrawn->status, 404);
    auto unknown = client.Get((std::string(ScriptShelf::kPathPrefix) + "0123").c_str());
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "<p>home</p>");
    shelf.Withdraw(path);
    server.Stop();
}

}  // namespace
}  // namespace hostsim
