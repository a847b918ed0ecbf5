// Chromium's folder of its own and the simulator's helpers, end to end: a
// caller's TMPDIR of any length, nothing left in it however the session ends
// (Ctrl-C reaches the terminal's whole process group), and a browser that
// ends before it answers is shown with what it wrote to its error output.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SimulatorRun.h"

namespace hostsim::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

const char* const kDoneAtLoad =
    "<script>addEventListener('load', () => console.log('hostsim:done {\"ok\":true}'))</script>";

// A new folder below `base` whose path is exactly `length` bytes long.
std::filesystem::path FolderOfLength(const std::filesystem::path& base, std::size_t length) {
    std::string path = (base / "t").string();
    if (path.size() < length) path.append(length - path.size(), 'x');
    std::filesystem::create_directories(path);
    return path;
}

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

template <typename Predicate>
bool WaitUntil(Predicate predicate) {
    for (int wait = 0; wait < 300 && !predicate(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return predicate();
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The --user-data-dir of the browser that this process started; empty while
// there is none.
std::filesystem::path ProfileOfChild(int parent) {
    const std::string flag = "--user-data-dir=";
    for (int pid : ProcessesMentioning(flag)) {
        const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t name = stat.rfind(')');
        if (name == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + name + 1, " %c %d", &state, &ppid) != 2 || ppid != parent) continue;
        std::string line = ReadText("/proc/" + std::to_string(pid) + "/cmdline");
        for (std::size_t start = 0; start < line.size(); start = line.find('\0', start) + 1) {
            const std::string argument = line.c_str() + start;
            if (argument.rfind(flag, 0) == 0) return argument.substr(flag.size());
            if (line.find('\0', start) == std::string::npos) break;
        }
    }
    return {};
}

// 31 bytes was the first length that ended every session before it started
// (Chromium's singleton socket lies 77 bytes below it, a socket's path holds
// 107); the workspace's own, shorter one is every other test's.
TEST(ChromiumFolder, ASessionPassesWithATemporaryFolderOfAnyLengthAndLeavesNothingThere) {
    for (std::size_t length : {31u, 100u, 200u}) {
        SCOPED_TRACE("TMPDIR of " + std::to_string(length) + " bytes");
        Workspace workspace;
        workspace.passRoot = false;
        const std::filesystem::path tmp = FolderOfLength(workspace.Folder(), length);
        workspace.environment = {{"TMPDIR", tmp.string()}};
        for (const char* mode : {"vectorworks", "archicad"}) {
            SimulatorRun run = workspace.Run(mode, {"--page-dir", workspace.Page(kDoneAtLoad).string()});
            EXPECT_EQ(run.exitCode, 0) << mode << "\n" << run.output;
            EXPECT_THAT(run.output, HasSubstr("simulated drive C: is " + tmp.string() + "/tavro-hostsim-root-"));
            EXPECT_THAT(Entries(tmp), IsEmpty()) << mode;
        }
    }
}

// As a terminal's Ctrl-C does: SIGINT to the simulator's whole process group,
// its helpers included. They outlast it and remove the drive and Chromium's
// folder, wherever that went.
TEST(ChromiumFolder, CtrlCToTheProcessGroupLeavesNothingBehind) {
    if (std::system("command -v setsid >/dev/null 2>&1") != 0) GTEST_SKIP() << "setsid is not installed";
    for (std::size_t length : {0u, 100u}) {
        SCOPED_TRACE(length == 0 ? std::string("the workspace's TMPDIR") : "a TMPDIR of " + std::to_string(length));
        Workspace workspace;
        workspace.passRoot = false;
        const std::filesystem::path tmp =
            length == 0 ? workspace.Folder() / "tmp" : FolderOfLength(workspace.Folder(), length);
        workspace.environment = {{"TMPDIR", tmp.string()}};
        // A group of its own, led by the simulator: the pid is the group's.
        workspace.WrapWith({"setsid"});
        const int pid = workspace.Start("vectorworks", {"--page-dir", workspace.Page("<p>never done</p>").string()});
        std::filesystem::path profile;
        ASSERT_TRUE(WaitUntil([&] {
            profile = ProfileOfChild(pid);
            return !profile.empty() && ReadText(workspace.Folder() / "output.txt").find("serving") != std::string::npos;
        })) << ReadText(workspace.Folder() / "output.txt");
        ASSERT_TRUE(std::filesystem::exists(profile));
        ASSERT_FALSE(std::filesystem::is_empty(tmp));

        ASSERT_EQ(kill(-pid, SIGINT), 0);
        int status = 0;
        waitpid(pid, &status, 0);
        SimulatorRun run = workspace.Collect(status);
        EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.output;
        EXPECT_THAT(run.output, HasSubstr("tavro-hostsim: ended by a signal (Interrupt)"));
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::is_empty(tmp) && !std::filesystem::exists(profile); }))
            << "left: " << (Entries(tmp).empty() ? profile.string() : Entries(tmp).front());
    }
}

// The real browser, ended by its own fatal check before it answers (the
// wrapper hands it a temporary folder too long for its socket): the reason
// carries the last lines it wrote.
TEST(ChromiumFolder, ABrowserEndingBeforeItAnswersIsShownWithItsErrorOutput) {
    Workspace workspace;
    const std::filesystem::path tooLong = FolderOfLength(workspace.Folder(), 120);
    const std::filesystem::path wrapper = workspace.Folder() / "chromium-with-a-long-tmpdir";
    std::ofstream(wrapper) << "#!/bin/sh\nTMPDIR='" << tooLong.string()
                           << "' exec \"${TAVRO_CHROMIUM:-chromium}\" \"$@\"\n";
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    SimulatorRun run = workspace.Run("archicad", {"--page-dir", workspace.Page(kDoneAtLoad).string(), "--chromium",
                                                  wrapper.string()});
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_THAT(run.output, HasSubstr("archicad session failed: Chromium ended unexpectedly ("));
    EXPECT_THAT(run.output, HasSubstr("); the last lines of its error output:\n  "));
    EXPECT_THAT(run.output, HasSubstr("Socket path too long: " + tooLong.string()));
    EXPECT_THAT(workspace.LeftProfiles(), IsEmpty());
}

}  // namespace
}  // namespace hostsim::testing
