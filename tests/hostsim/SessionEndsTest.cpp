// How a session ends and what it leaves, however it ends: the screenshot
// and the transcript after a timeout, a page error or a signal; the one tab
// a test framework finds behind a fixed DevTools port; a scripted save into
// a folder that does not exist.

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SimulatorRun.h"

namespace hostsim::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A page in one flat colour that says it is ready and never ends the session.
const char* const kReadyPage =
    "<body style='margin:0;background:#c03020'><script>console.log('ready')</script></body>";

std::string OutputOf(const Workspace& workspace) {
    std::ifstream file(workspace.Folder() / "output.txt");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Waits up to 30 s for the simulator to print the text.
bool Printed(const Workspace& workspace, const std::string& text) {
    for (int wait = 0; wait < 300; ++wait) {
        if (OutputOf(workspace).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A port nobody listens on right now: the kernel's pick, given back.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    close(fd);
    return ntohs(address.sin_port);
}

// The screenshot is taken whenever the session ends with its page still
// there, not only when the page ends it with "hostsim:done".
TEST(SessionEnds, TheScreenshotIsTakenHoweverTheSessionEnds) {
    struct Case {
        const char* what;
        const char* mode;
        std::string html;
        std::vector<std::string> arguments;
        int exitCode;
    };
    const std::string body = "<body style='margin:0;background:#c03020'>";
    const Case cases[] = {
        {"ok: true", "vectorworks", body + "<script>console.log('hostsim:done {\"ok\": true}')</script>", {}, 0},
        {"ok: false", "archicad", body + "<script>console.log('hostsim:done {\"ok\": false}')</script>", {}, 1},
        {"timeout", "vectorworks", kReadyPage, {"--timeout", "2"}, 2},
        {"timeout", "archicad", kReadyPage, {"--timeout", "2"}, 2},
        {"page error", "archicad", body + "<script>throw new Error('broken')</script>", {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " in " + c.mode);
        Workspace workspace;
        const std::filesystem::path shot = workspace.Folder() / "palette.png";
        std::vector<std::string> arguments = {"--page-dir", workspace.Page(c.html).string(), "--palette", "200x120",
                                              "--screenshot", shot.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SimulatorRun run = workspace.Run(c.mode, arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(PngSize(shot), (std::pair<unsigned, unsigned>{200, 120})) << run.output;
        EXPECT_EQ(DistinctColours(shot), 1u) << "the page's one colour";
        EXPECT_FALSE(run.transcript.contains("screenshotError")) << run.transcript["screenshotError"];
        EXPECT_EQ(run.transcript["result"]["exitCode"], c.exitCode);
    }
}

// The first SIGINT or SIGTERM ends the session in order: the transcript and
// the screenshot are written, then the simulator ends by that signal.
TEST(SessionEnds, AStopSignalWritesTheTranscriptAndScreenshotFirst) {
    for (const auto& [signal, name] : {std::pair{SIGTERM, "Terminated"}, std::pair{SIGINT, "Interrupt"}}) {
        for (const char* mode : {"vectorworks", "archicad"}) {
            SCOPED_TRACE(std::string(name) + " in " + mode);
            Workspace workspace;
            const std::filesystem::path shot = workspace.Folder() / "palette.png";
            const int pid = workspace.Start(mode, {"--page-dir", workspace.Page(kReadyPage).string(), "--console",
                                                   "--palette", "200x120", "--screenshot", shot.string()});
            // --console shows the page's lines as they come.
            ASSERT_TRUE(Printed(workspace, "tavro-hostsim: console.log: ready\n")) << OutputOf(workspace);
            kill(pid, signal);
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status)) << OutputOf(workspace);
            EXPECT_EQ(WTERMSIG(status), signal);
            SimulatorRun run = workspace.Collect(status);
            EXPECT_EQ(run.transcript["result"],
                      (nlohmann::json{{"exitCode", 128 + signal}, {"reason", std::string("ended by a signal (") + name + ")"}}))
                << run.output;
            EXPECT_EQ(run.Log("console").at(0)["text"], "ready");
            EXPECT_EQ(SchemaViolations(workspace.TranscriptFile()), "");
            EXPECT_EQ(PngSize(shot), (std::pair<unsigned, unsigned>{200, 120}));
            EXPECT_THAT(workspace.LeftProfiles(), IsEmpty());
        }
    }
}

// Any free fixed port gives the simulator's own endpoint, printed once; the
// browser behind it has one tab, the palette's, named by the printed target.
TEST(SessionEnds, AFixedPortShowsItsEndpointAndOnlyThePalettesTab) {
    for (const char* mode : {"vectorworks", "archicad"}) {
        SCOPED_TRACE(mode);
        Workspace workspace;
        const int port = FreePort();
        ASSERT_GT(port, 0);
        const int pid = workspace.Start(mode, {"--page-dir", workspace.Page(kReadyPage).string(),
                                               "--remote-debugging-port", std::to_string(port)});
        ASSERT_TRUE(Printed(workspace, " in target ")) << OutputOf(workspace);
        const std::string output = OutputOf(workspace);
        std::smatch endpoint, target;
        ASSERT_TRUE(std::regex_search(output, endpoint,
                                      std::regex("tavro-hostsim: devtools ws://127\\.0\\.0\\.1:(\\d+)(/devtools/browser/\\w+)\n")))
            << output;
        EXPECT_EQ(endpoint[1].str(), std::to_string(port));
        ASSERT_TRUE(std::regex_search(output, target, std::regex("tavro-hostsim: page \\S+ in target (\\w+)\n")));

        namespace beast = boost::beast;
        boost::asio::io_context io;
        beast::websocket::stream<boost::asio::ip::tcp::socket> socket(io);
        socket.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        socket.handshake("127.0.0.1:" + std::to_string(port), endpoint[2].str());
        socket.write(boost::asio::buffer(std::string(R"({"id": 1, "method": "Target.getTargets"})")));
        nlohmann::json answer;
        while (!answer.contains("result")) {
            beast::flat_buffer buffer;
            socket.read(buffer);
            answer = nlohmann::json::parse(beast::buffers_to_string(buffer.data()));
            if (answer.value("id", 0) != 1) answer = nullptr;
        }
        std::vector<std::string> pages;
        for (const auto& info : answer["result"]["targetInfos"]) {
            if (info["type"] == "page") pages.push_back(info["targetId"].get<std::string>());
        }
        EXPECT_EQ(pages, std::vector<std::string>{target[1].str()}) << answer.dump(1);
        socket.close(beast::websocket::close_code::normal);
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << OutputOf(workspace);
    }
}

// A real save dialog cannot confirm a file in a folder that does not exist:
// the plug-in sees a cancel, nothing is written, and the session ends as a
// fault of the dialogs file, saying so.
TEST(SessionEnds, ASaveAnswerIntoAMissingFolderEndsTheSessionSayingSo) {
    for (const char* mode : {"vectorworks", "archicad"}) {
        SCOPED_TRACE(mode);
        Workspace workspace;
        const nlohmann::json steps = nlohmann::json::array(
            {{{"call", "saveRenderingAs"}, {"args", {"/9j/4AAQSkZJRgABAQ==", "C:/Renderings", "Kitchen"}}}});
        const std::filesystem::path dialogs =
            workspace.Dialogs({{"save", nlohmann::json::array({{{"confirm", "C:/Out/a.jpeg"}}})}});
        SimulatorRun run =
            workspace.Run(mode, {"--page-dir", workspace.ProbePage(steps).string(), "--dialogs", dialogs.string()});
        const std::string why =
            "the dialogs file's save[0] saves \"C:/Out/a.jpeg\" into the folder \"C:/Out\", which does not exist on "
            "the simulated drive: a save dialog cannot confirm a file there (create the folder first, for example "
            "with a folder answer, which creates its folder)";
        EXPECT_EQ(run.exitCode, 64) << run.output;
        EXPECT_THAT(run.output, HasSubstr(std::string(mode) + " session failed: " + why + "\n"));
        const std::vector<nlohmann::json> shown = run.Log("dialog");
        ASSERT_EQ(shown.size(), 1u) << run.transcript["log"];
        EXPECT_EQ(shown[0]["answer"], (nlohmann::json{{"cancel", true}, {"refused", why}}));
        EXPECT_FALSE(std::filesystem::exists(workspace.Root() / "Out"));
        EXPECT_THAT(run.output, ::testing::Not(HasSubstr("Error writing image file to disk")));
    }
}

}  // namespace
}  // namespace hostsim::testing
