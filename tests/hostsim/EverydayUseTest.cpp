// The simulator as a web-app team runs it every day: its output files, its
// flags, what it leaves behind, what it tells about the page's requests, and
// that Chromium reaches nothing but the loopback interface.

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SimulatorRun.h"

namespace hostsim::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Kept apart from 64, the code for a malformed argument in the last test below.
constexpr int kCannotWrite = 73;

// A page reports its result by logging hostsim:done followed by JSON, whose fields the tests read
// back from run.done. This one does so as soon as it is parsed, for tests that need nothing else
// from the page.
const char* const kOkPage = "<script>console.log('hostsim:done {\"ok\": true}')</script>";

// Tries the namespaces out by running true inside them; a missing unshare counts as no, like a
// refused one. The flags go into a shell command unquoted, so pass literals only.
bool CanUnshare(const char* flags) {
    return std::system((std::string("unshare ") + flags + " true >/dev/null 2>&1").c_str()) == 0;
}

// Each target is refused before Chromium starts ("serving" is printed once
// it runs), with the place and the reason.
TEST(EverydayUse, OutputTargetsThatCannotBeWrittenAreFoundBeforeTheBrowserStarts) {
    Workspace workspace;
    const std::filesystem::path page = workspace.Page(kOkPage);
    const std::string missing = (workspace.Folder() / "no-such-folder" / "t.json").string();
    struct Case {
        std::vector<std::string> arguments;
        const char* says;
    };
    // Opening /dev/full succeeds and only writing to it fails, so those rows need a check that
    // really writes. The other rows name a path whose folder is missing, or a folder in place of a
    // file.
    const Case cases[] = {
        {{"--transcript", missing}, "--transcript "},
        {{"--transcript", workspace.Folder().string()}, "it is a folder"},
        {{"--screenshot", "/dev/full"}, "--screenshot /dev/full cannot be written: No space left on device"},
        {{"--screenshot", (workspace.Folder() / "no-such-folder" / "s.png").string()}, "does not exist"},
        {{"--record-bridge", "/dev/full"}, "--record-bridge /dev/full cannot be written: No space left on device"},
        {{"--record-bridge", missing}, "does not exist"},
    };
    for (const Case& c : cases) {
        // Shows the path in a failure, so each case needs a flag and a value, in that order.
        SCOPED_TRACE(c.arguments[1]);
        std::vector<std::string> arguments = {"--page-dir", page.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SimulatorRun run = workspace.Run("vectorworks", arguments);
        EXPECT_EQ(run.exitCode, kCannotWrite) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.says));
        EXPECT_THAT(run.output, Not(HasSubstr("serving")));
    }
}

// A full disk: the transcript's folder is a tmpfs with no room left.
TEST(EverydayUse, ATranscriptOnAFullDiskIsFoundBeforeTheBrowserStarts) {
    if (!CanUnshare("-rm")) GTEST_SKIP() << "this machine allows no private mount namespace (unshare -rm)";
    Workspace workspace;
    const std::filesystem::path full = workspace.Folder() / "full";
    // The folder has to exist beforehand, as it is the mount point.
    std::filesystem::create_directories(full);
    // The word after the sh script becomes $0, here the folder, and the simulator's command line
    // arrives as "$@". Writing 1M into 64k is meant to fail once the tmpfs is full, so a semicolon
    // and not && stands before exec. The mount is private to the namespace and goes away with it.
    workspace.wrapper = {"unshare", "-rm", "sh", "-c",
                         "mount -t tmpfs -o size=64k tmpfs \"$0\" && head -c 1M /dev/zero > \"$0/fill\" 2>/dev/null; "
                         "exec \"$@\"",
                         full.string()};
    SimulatorRun run = workspace.Run(
        "vectorworks", {"--page-dir", workspace.Page(kOkPage).string(), "--transcript", (full / "t.json").string()});
    EXPECT_EQ(run.exitCode, kCannotWrite) << run.output;
    EXPECT_THAT(run.output, HasSubstr("cannot be written: No space left on device"));
    EXPECT_THAT(run.output, Not(HasSubstr("serving")));
}

TEST(EverydayUse, APageFileIsOpenedFromItsFolder) {
    Workspace workspace;
    // This page never logs hostsim:done, so a run that reports success must have opened other.html
    // instead.
    const std::filesystem::path folder = workspace.Page("<p>not this one</p>");
    // The script is loaded by a relative address, so the result also depends on the file's
    // neighbours being served.
    std::ofstream(folder / "other.html") << "<script src=\"other.js\"></script>";
    std::ofstream(folder / "other.js") << "console.log('hostsim:done ' + JSON.stringify({ok: true, path: location.pathname}));";
    SimulatorRun run =
        workspace.Run("archicad", {"--page-dir", (folder / "other.html").string(), "--timeout", "15"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The transcript holds the resolved folder, not the file that was passed, so the expected path
    // has its links resolved too.
    EXPECT_EQ(run.transcript["pageFolder"], std::filesystem::weakly_canonical(folder).string());
}

// The palette's page, its window and its screenshot all take the size given.
TEST(EverydayUse, PaletteSizeSetsThePageAndItsScreenshot) {
    Workspace workspace;
    const std::filesystem::path shot = workspace.Folder() / "palette.png";
    // The size is read at load and comes from the page itself, independently of what the
    // transcript claims.
    const std::string html =
        "<script>addEventListener('load', () => console.log('hostsim:done ' + JSON.stringify("
        "{ok: true, width: innerWidth, height: innerHeight})))</script>";
    SimulatorRun run = workspace.Run(
        "archicad", {"--page-dir", workspace.Page(html).string(), "--palette", "320x480", "--screenshot", shot.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.done["width"], 320);
    EXPECT_EQ(run.done["height"], 480);
    // The picture has one pixel for each page pixel: a scale factor of 2 would make it 640x960.
    EXPECT_EQ(PngSize(shot), (std::pair<unsigned, unsigned>{320, 480}));
    // The plug-in's own wish stays on record.
    EXPECT_EQ(run.transcript["palette"]["width"], 320);
    EXPECT_TRUE(run.transcript["palette"]["askedWidth"].is_number());
}

// Scripts beyond Latin render with real glyphs: each differs from the box a
// missing glyph gets (a private-use character has none in any font).
TEST(EverydayUse, ScriptsBeyondLatinRenderWithRealGlyphs) {
    // Each text is drawn on a new canvas, so nothing of an earlier one remains, and its pixels are
    // joined into one string. A glyph whose string equals that of U+E000 was drawn as the
    // missing-glyph box and is listed in boxed. The paragraph is there for the screenshot.
    const std::string html = R"(<!doctype html><meta charset="utf-8"><body style="margin:0;background:#fff">
<p style="font:48px sans-serif">東京 ソウル 서울 Ελλάδα Москва</p>
<script>
function pixels(text) {
  const canvas = document.createElement('canvas');
  canvas.width = 64; canvas.height = 64;
  const context = canvas.getContext('2d');
  context.font = '48px sans-serif';
  context.fillText(text, 4, 52);
  return Array.from(context.getImageData(0, 0, 64, 64).data).join(',');
}
addEventListener('load', () => {
  const missing = pixels('\ue000');
  const boxed = ['東', '京', 'ソ', '서', 'λ', 'Ж'].filter((glyph) => pixels(glyph) === missing);
  console.log('hostsim:done ' + JSON.stringify({ ok: true, boxed }));
});
</script>)";
    Workspace workspace;
    const std::filesystem::path shot = workspace.Folder() / "palette.png";
    SimulatorRun run = workspace.Run("vectorworks", {"--page-dir", workspace.Page(html).string(), "--palette",
                                                     "600x200", "--screenshot", shot.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.done["boxed"], nlohmann::json::array());
    // A page with its text missing would show little but the white background; the smoothed edges
    // of real text bring many shades.
    EXPECT_GT(DistinctColours(shot), 8u);
}

TEST(EverydayUse, NothingIsLeftInTheTemporaryFolderUnlessTheDriveIsKept) {
    Workspace workspace;
    // The simulator then has to make a drive of its own, which lands in the workspace's tmp folder
    // that left() lists.
    workspace.passRoot = false;
    const std::filesystem::path page = workspace.Page(kOkPage);
    auto left = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(workspace.Folder() / "tmp")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };

    SimulatorRun run = workspace.Run("vectorworks", {"--page-dir", page.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(left(), IsEmpty());

    // The run above left the folder empty, so the single entry found after this one is its own:
    // the drive is kept and nothing else with it.
    run = workspace.Run("archicad", {"--page-dir", page.string(), "--keep-root"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> kept = left();
    ASSERT_EQ(kept.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the name is free to differ between
    // runs.
    EXPECT_EQ(kept[0].rfind("tavro-hostsim-root-", 0), 0u) << kept[0];
    EXPECT_THAT(run.output, HasSubstr("the simulated drive is kept in " + (workspace.Folder() / "tmp" / kept[0]).string()));
}

// Ended mid-session by Ctrl-C, a signal or outright, the simulator still
// leaves nothing in the temporary folder: no drive, no Chromium profile.
TEST(EverydayUse, NothingIsLeftInTheTemporaryFolderWhenASessionIsEnded) {
    // SIGKILL cannot be caught, so in that round the simulator has no chance to clean up itself
    // and the removal must come from another process.
    for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        Workspace workspace;
        workspace.passRoot = false;
        const int pid = workspace.Start("vectorworks", {"--page-dir", workspace.Page("<p>never done</p>").string()});
        // Reads the whole file anew on each call, since the simulator is still writing to it.
        auto output = [&] {
            std::ifstream file(workspace.Folder() / "output.txt");
            return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        };
        // Polls 300 times, 100 ms apart, so it gives up after about 30 seconds; the last call
        // decides the result.
        auto waitUntil = [](auto predicate) {
            for (int wait = 0; wait < 300 && !predicate(); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return predicate();
        };
        // The session must be running before it is ended, and the next check makes sure there is
        // something to remove. Without them an empty folder at the end would prove nothing.
        ASSERT_TRUE(waitUntil([&] { return output().find("serving") != std::string::npos; })) << output();
        ASSERT_FALSE(std::filesystem::is_empty(workspace.Folder() / "tmp"));
        kill(pid, signal);
        // Returns once the simulator itself has ended, so the wait that follows measures only what
        // happens after its end.
        waitpid(pid, nullptr, 0);
        // What the simulator's helpers remove once it is gone.
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::is_empty(workspace.Folder() / "tmp"); }))
            << std::filesystem::directory_iterator(workspace.Folder() / "tmp")->path();
    }
}

TEST(EverydayUse, FailedPageRequestsAreRecordedAndWarned) {
    // A 404 still gives fetch a response, but an unknown host makes it throw. Without the catch
    // the page would never reach its hostsim:done line.
    const std::string html = R"(<script src="missing.js"></script><script>
addEventListener('load', async () => {
  const status = (await fetch('missing.json')).status;
  try { await fetch('http://no-such-host.example/data.json'); } catch (error) {}
  console.log('hostsim:done ' + JSON.stringify({ ok: true, status }));
});
</script>)";
    Workspace workspace;
    SimulatorRun run = workspace.Run("archicad", {"--page-dir", workspace.Page(html).string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Keyed by address, so a request reported twice counts once and the later reason stands.
    // Looking up an absent address adds it with an empty reason, which then fails the comparison.
    std::map<std::string, std::string> failed;
    for (const auto& entry : run.Log("requestFailed")) {
        failed[entry["address"].get<std::string>()] = entry["reason"].get<std::string>();
    }
    EXPECT_EQ(failed["http://localhost:8080/missing.js"], "HTTP 404 Not Found");
    EXPECT_EQ(failed["http://localhost:8080/missing.json"], "HTTP 404 Not Found");
    EXPECT_THAT(failed["http://no-such-host.example/data.json"], HasSubstr("net::ERR_NAME_NOT_RESOLVED"));
    // Exactly the three requests made to fail; any further failed address would raise the count.
    EXPECT_EQ(failed.size(), 3u);
    EXPECT_THAT(run.output, HasSubstr("warning: the page's request for http://localhost:8080/missing.js failed: HTTP 404 Not Found"));
    EXPECT_EQ(SchemaViolations(workspace.TranscriptFile()), "");
}

// The page folder is often a project: its dot-files stay unserved unless
// asked for, and a NUL in a path names no file. Both ways of serving agree.
TEST(EverydayUse, DotFilesAndMalformedPathsAreRefusedAndRecorded) {
    // The %00 is a NUL once decoded. The statuses are listed in the order dot-file, malformed
    // path, ordinary page, and the last shows that refusals do not stop the page folder from being
    // served.
    const std::string html = R"(<script>
addEventListener('load', async () => {
  const status = async (path) => (await fetch(path)).status;
  const statuses = [await status('.env'), await status('index.html%00.png'), await status('index.html')];
  console.log('hostsim:done ' + JSON.stringify({ ok: true, statuses }));
});
</script>)";
    struct Row {
        std::vector<std::string> arguments;
        nlohmann::json statuses;
    };
    // Without flags and with --intercept the result must be the same. --serve-dotfiles changes
    // only the first status, from 403 to 200; the malformed path stays at 400.
    const Row rows[] = {
        {{}, {403, 400, 200}},
        {{"--intercept"}, {403, 400, 200}},
        {{"--serve-dotfiles"}, {200, 400, 200}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.arguments));
        Workspace workspace;
        const std::filesystem::path page = workspace.Page(html);
        // The file has to exist, so that the 403 comes from its name and not from a missing file.
        std::ofstream(page / ".env") << "SECRET=1";
        std::vector<std::string> arguments = {"--page-dir", page.string()};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        SimulatorRun run = workspace.Run("vectorworks", arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.transcript["done"]["statuses"], row.statuses);
        std::map<std::string, std::string> failed;
        for (const auto& entry : run.Log("requestFailed")) {
            failed[entry["address"].get<std::string>()] = entry["reason"].get<std::string>();
        }
        EXPECT_EQ(failed["http://localhost:8080/index.html%00.png"], "HTTP 400 Bad Request (a malformed path)");
        if (row.statuses[0] == 403) {
            EXPECT_THAT(failed["http://localhost:8080/.env"], HasSubstr("HTTP 403 Forbidden (a dot-file"));
        } else {
            // count is used because indexing the map would add the very entry that must be absent.
            EXPECT_EQ(failed.count("http://localhost:8080/.env"), 0u);
        }
        EXPECT_EQ(SchemaViolations(workspace.TranscriptFile()), "");
    }
}

// In a network namespace where only the loopback interface exists, every
// connection Chromium and the simulator try and every datagram they send
// (strace records them all) goes to the loopback, also while the page itself
// asks for remote hosts. The name server is one no loopback holds, so a DNS
// look-up would show. Chromium's IPv6 check only connects a datagram socket
// to a public address, which sends nothing; it is allowed while nothing is
// sent through that socket.
TEST(EverydayUse, OfflineOnlyTheLoopbackIsReached) {
    if (!CanUnshare("-rnm")) GTEST_SKIP() << "this machine allows no private network namespace (unshare -rnm)";
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    Workspace workspace;
    const std::filesystem::path trace = workspace.Folder() / "connections.txt";
    const std::filesystem::path resolver = workspace.Folder() / "resolv.conf";
    std::ofstream(resolver) << "nameserver 192.0.2.53\n";
    // The resolver file arrives as $0 and the trace file as $1; after the shift, "$@" is the
    // simulator's command line. A new network namespace starts with its loopback down, so it is
    // brought up first. strace follows child processes with -f, which covers Chromium's too.
    workspace.wrapper = {"unshare", "-rnm", "sh", "-c",
                         "resolver=\"$0\"; trace=\"$1\"; shift; "
                         "ip link set lo up && mount --bind \"$resolver\" /etc/resolv.conf && "
                         "exec strace -f -qq -e trace=connect,sendto,sendmsg,close -o \"$trace\" \"$@\"",
                         resolver.string(), trace.string()};
    const std::string html = R"(<script>
addEventListener('load', async () => {
  for (const address of ['https://app.tavro.ai/', 'http://example.com/']) {
    try { await fetch(address, { mode: 'no-cors' }); } catch (error) {}
  }
  console.log('hostsim:done {"ok": true}');
});
</script>)";
    SimulatorRun run = workspace.Run("archicad", {"--page-dir", workspace.Page(html).string(), "--offline"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    std::ifstream lines(trace);
    ASSERT_TRUE(lines) << "strace wrote nothing";
    // Picks out process id, call and descriptor: a line starting 123 connect(45, gives "123",
    // "connect" and "45". Other lines are skipped.
    const std::regex call(R"re(^(\d+) +(connect|sendto|sendmsg|close)\((\d+))re");
    // The first group holds an IPv4 address and the second an IPv6 one; only one of them matches.
    const std::regex inet(R"re(inet_addr\("([0-9.]+)"\)|inet_pton\(AF_INET6, "([0-9a-f:.]+)")re");
    const std::string ipv6Check = "2001:4860:4860::8888";
    std::set<std::string> reached;
    std::set<std::string> checkSockets;  // "pid fd" of IPv6 check sockets still open
    std::size_t connections = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch parts;
        if (!std::regex_search(line, parts, call)) continue;
        const std::string socket = parts[1].str() + " " + parts[3].str();
        // A closed descriptor's number can be given to another socket. If the entry stayed, that
        // socket's sends would be taken for datagrams of the IPv6 check.
        if (parts[2] == "close") {
            checkSockets.erase(socket);
            continue;
        }
        std::smatch address;
        if (std::regex_search(line, address, inet)) {
            ++connections;
            const std::string to = address[1].matched ? address[1].str() : address[2].str();
            const bool loopback = to.rfind("127.", 0) == 0 || to == "::1" || to == "::ffff:127.0.0.1";
            // Only connect is excused. A send that names this address falls through to the next
            // branch and counts as reached.
            if (parts[2] == "connect" && to == ipv6Check) {
                checkSockets.insert(socket);
            } else if (!loopback) {
                reached.insert(to);
            }
        } else if (checkSockets.count(socket) != 0) {
            // A send without an address goes to the peer the socket was connected to, which here
            // is the public address.
            reached.insert(ipv6Check + " (a datagram sent)");
        }
    }
    // Guards against an empty or unreadable trace, with which the next check would pass without
    // having seen anything.
    EXPECT_GT(connections, 0u) << "no connection was seen at all (the page's own requests go to 127.0.0.1)";
    EXPECT_THAT(reached, IsEmpty());
}

TEST(EverydayUse, HelpListsEveryExitCode) {
    Workspace workspace;
    SimulatorRun run = workspace.Run("--help", {});
    ASSERT_EQ(run.exitCode, 0);
    const std::string help = run.output.substr(run.output.find("Exit codes:"));
    // The line break and the blanks around each code keep it from matching inside another: "1" is
    // not found in "128+N".
    for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  64 ", "\n  73 ", "\n  128+N "}) {
        EXPECT_THAT(help, HasSubstr(code));
    }
}

// Every answer a dialogs file may give is named in --help, with its form,
// and so is the range --palette takes.
TEST(EverydayUse, HelpNamesEveryDialogAnswerAndThePalettesRange) {
    Workspace workspace;
    SimulatorRun run = workspace.Run("--help", {});
    ASSERT_EQ(run.exitCode, 0);
    for (const char* text : {"{\"confirm\": PLACE}", "{\"cancel\": true}", "{\"empty\": true}", "{\"fail\": true}",
                             "(each from 1 to 20000 pixels)"}) {
        EXPECT_THAT(run.output, HasSubstr(text));
    }
    // A width of 0 is the first value below the range, so this tests its lower edge as well as the
    // message.
    SimulatorRun wrong = workspace.Run("archicad", {"--palette", "0x600"});
    EXPECT_EQ(wrong.exitCode, 64);
    EXPECT_THAT(wrong.output, HasSubstr("--palette takes WIDTHxHEIGHT, each from 1 to 20000, for example 450x600\n"));
}

}  // namespace
}  // namespace hostsim::testing
