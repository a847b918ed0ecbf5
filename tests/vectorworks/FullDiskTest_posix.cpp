// A real full disk under the base folder: a small tmpfs mounted in a child
// process's own user and mount namespaces (what `unshare -rm` gives), filled
// before the plug-in asks the host to export the view there.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "VectorworksHostFixture.h"
#include "vwsim/DefaultViewImage.h"

namespace vwtest {
namespace {

using ::testing::ElementsAre;

struct ChildOutcome {
    std::string unavailable;  // why the machine gives no private tmpfs; empty when it ran
    std::string output;       // what the work answered
    std::string failure;      // how the child failed when it gave no answer (a crash)
};

bool WriteWhole(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

// Becomes root of a new user namespace and mounts a tmpfs of the given size at
// folder in a private mount namespace; the reason on failure.
std::string EnterPrivateTmpfs(const fs::path& folder, size_t bytes) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // setgroups may be absent on old kernels; the maps decide.
    WriteWhole("/proc/self/setgroups", "deny");
    if (!WriteWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return std::string("id maps: ") + std::strerror(errno);
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tavro-full-disk", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("tmpfs: ") + std::strerror(errno);
    return {};
}

// Runs work in a forked child on a fresh tmpfs at folder. The child reports
// through a pipe: "U" and a reason, or "R" and the work's answer.
ChildOutcome RunOnPrivateTmpfs(const fs::path& folder, size_t bytes, const std::function<std::string()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {{}, {}, "pipe failed"};
    const pid_t child = fork();
    if (child < 0) return {{}, {}, "fork failed"};
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string reason = EnterPrivateTmpfs(folder, bytes);
        std::string message;
        if (!reason.empty()) {
            message = "U" + reason;
        } else {
            try {
                message = "R" + work();
            } catch (const std::exception& error) {
                message = std::string("Rthe work threw: ") + error.what();
            }
        }
        for (size_t done = 0; done < message.size();) {
            const ssize_t n = write(pipeEnds[1], message.data() + done, message.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (message.empty()) return {{}, {}, "the child ended without an answer, wait status " + std::to_string(status)};
    if (message[0] == 'U') return {message.substr(1), {}, {}};
    return {{}, message.substr(1), {}};
}

// Writes until the file system refuses: the disk is then full.
void FillDisk(const fs::path& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
}

std::string Joined(const std::vector<std::string>& scripts) {
    std::string text;
    for (const auto& script : scripts) text += script + "\n";
    return text;
}

// The host's export on a full disk: one that reports its failure, and one
// that does not check its writes and answers done.
struct FullDiskCase {
    const char* name;
    bool exportChecksItsWrites;
    const char* errorText;
};

class FullDiskTest : public VectorworksHostTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskTest, PreviewIsReportedNotSentEmpty) {
    const fs::path mountPoint = BaseFolder();
    const fs::path cache = CacheFolder();
    const fs::path drive = DriveRoot();
    const bool checked = GetParam().exportChecksItsWrites;
    const ChildOutcome outcome = RunOnPrivateTmpfs(mountPoint, 64 * 1024, [&] {
        vwsim::SimulatedVectorworks host(TAVRO_PLUGIN_PATH, simhost::SimulatedDrive(drive), mountPoint);
        if (!checked)
            host.SetViewExporter([](const fs::path& target) {
                const auto png = vwsim::MakeViewImagePng();
                std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                              static_cast<std::streamsize>(png.size()));
                return 0;
            });
        host.RunMenuCommand();
        host.PageLoaded();
        host.ClearRecords();
        // The cache folder is there; only the image finds no room.
        fs::create_directories(cache);
        FillDisk(mountPoint / "filler");
        host.CallFunction("tavroIntegrator.getPreviewImage", {});
        const fs::path preview = cache / "TavroPreviewImage.png";
        const std::string fileState = fs::exists(preview)
                                          ? "preview file of " + std::to_string(fs::file_size(preview)) + " bytes\n"
                                          : "no preview file\n";
        return fileState + Joined(host.GetRecords().scripts);
    });
    ASSERT_EQ(outcome.failure, "");
    if (!outcome.unavailable.empty()) GTEST_SKIP() << "no private tmpfs on this machine: " << outcome.unavailable;
    EXPECT_EQ(outcome.output, "preview file of 0 bytes\n" + DomainErrorScript(GetParam().errorText) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Exports, FullDiskTest,
    ::testing::Values(FullDiskCase{"ExportReportsTheFailure", true,
                                   "attempt preview resync error: Error exporting the current view to disk., "
                                   "location: 1106"},
                      FullDiskCase{"ExportAnswersDone", false,
                                   "attempt preview resync error: Error reading image from disk., location: 256"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vwtest
