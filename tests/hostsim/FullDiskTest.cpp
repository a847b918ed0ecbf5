// Both real plug-ins in tavro-hostsim with folders of the simulated drive on
// a really full disk: small tmpfs mounts inside a private user and mount
// namespace (unshare), which is where the whole session runs.

#include <cstdlib>
#include <fstream>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/transform_width.hpp>

#include "BothHosts.h"

namespace hostsim::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

std::vector<unsigned char> RandomBytes(std::size_t size) {
    std::mt19937 random(size);
    std::vector<unsigned char> bytes(size);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
    return bytes;
}

std::string Base64(const std::vector<unsigned char>& bytes) {
    using namespace boost::archive::iterators;
    using Encoder = base64_from_binary<transform_width<std::vector<unsigned char>::const_iterator, 6, 8>>;
    std::string text(Encoder(bytes.begin()), Encoder(bytes.end()));
    text.append((3 - bytes.size() % 3) % 3, '=');
    return text;
}

bool NamespacesAllowed() { return std::system("unshare -rm true >/dev/null 2>&1") == 0; }

class FullDisk : public BothHosts {
protected:
    void SetUp() override {
        if (!NamespacesAllowed()) GTEST_SKIP() << "this machine allows no private user and mount namespace (unshare -rm)";
    }

    // Each folder becomes a tmpfs of the given size for the session, filled
    // up when `full`; `prepare` runs there first. What the folders hold at
    // the end is copied to Snapshot(folder).
    struct Disk {
        fs::path folder;
        int kilobytes;
        bool full;
    };
    void RunOnDisks(const std::vector<Disk>& disks, const std::string& prepare) {
        std::string script = "set -e\n";
        for (const Disk& disk : disks) {
            fs::create_directories(disk.folder);
            fs::create_directories(Snapshot(disk.folder));
            script += "mount -t tmpfs -o size=" + std::to_string(disk.kilobytes) + "k tmpfs '" +
                      disk.folder.string() + "'\n";
        }
        script += prepare + "\n";
        for (const Disk& disk : disks) {
            if (disk.full) script += "head -c 64M /dev/zero > '" + disk.folder.string() + "/filler' 2>/dev/null || true\n";
        }
        script += "set +e\n\"$@\"\nstatus=$?\n";
        for (const Disk& disk : disks) {
            script += "rm -f '" + disk.folder.string() + "/filler'\n";
            script += "cp -a '" + disk.folder.string() + "/.' '" + Snapshot(disk.folder).string() + "/'\n";
        }
        script += "exit $status\n";
        workspace_.WrapWith({"unshare", "-rm", "sh", "-c", script, "sh"});
    }

    fs::path Snapshot(const fs::path& folder) const {
        return workspace_.Folder() / "snapshots" / fs::relative(folder, workspace_.Root());
    }
};

INSTANTIATE_TEST_SUITE_P(Hosts, FullDisk, ::testing::Values("vectorworks", "archicad"),
                         [](const auto& info) { return info.param; });

// A save over an existing rendering on a full disk keeps it byte for byte, a
// direct save there leaves nothing, and a save to a folder on another disk
// than the simulator's working folder still lands whole.
TEST_P(FullDisk, FailedSavesKeepTheOldRenderingAndLeaveNothingElse) {
    const fs::path full = workspace_.Root() / "Full";
    const fs::path roomy = workspace_.Root() / "Roomy";
    const std::vector<unsigned char> old = RandomBytes(100 * 1024);
    const std::vector<unsigned char> small = RandomBytes(3000);
    const fs::path oldCopy = workspace_.Folder() / "old.jpeg";
    std::ofstream(oldCopy, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), old.size());
    RunOnDisks({{full, 256, true}, {roomy, 256, false}},
               "cp '" + oldCopy.string() + "' '" + (full / "old.jpeg").string() + "'");

    const std::string big = Base64(RandomBytes(60 * 1024));
    nlohmann::json steps = nlohmann::json::array({Failing("saveRenderingAs", {big, "C:/Full", "again"}),
                                                  Failing("saveRenderedImage", {big, "C:/Full", "direct"}),
                                                  {{"call", "saveRenderedImage"}, {"args", {Base64(small), "C:/Roomy", "fits"}}},
                                                  kPreviewStep});
    fs::path dialogs = workspace_.Dialogs({{"save", nlohmann::json::array({{{"confirm", "C:/Full/old.jpeg"}}})}});
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(steps).string(),
                                                   "--dialogs", dialogs.string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string location = Vectorworks() ? "48" : "84";
    EXPECT_THAT(Errors(run),
                ElementsAre("save selected render error: Error writing image file to disk., location: " + location,
                            "save rendered image error: Error writing image file to disk., location: " + location));
    EXPECT_THAT(Names(Snapshot(full)), ElementsAre("old.jpeg")) << "a partial or temporary file remained";
    EXPECT_EQ(Sha256Hex(ReadBytes(Snapshot(full) / "old.jpeg")), Sha256Hex(old));
    const std::vector<std::string> landed = Names(Snapshot(roomy));
    ASSERT_EQ(landed.size(), 1u) << ::testing::PrintToString(landed);
    EXPECT_THAT(landed[0], EndsWith(" - fits.jpeg"));
    EXPECT_EQ(Sha256Hex(ReadBytes(Snapshot(roomy) / landed[0])), Sha256Hex(small));
    EXPECT_THAT(Names(workspace_.WorkingFolder()), IsEmpty());
}

// With the cache folder on a full disk there is no current view to send: the
// page hears of the failure, never an empty or stale image.
TEST_P(FullDisk, PreviewOnAFullDiskIsAFailureNotAnImage) {
    const fs::path cache = HostFolder() / "Tavro/cache";
    RunOnDisks({{cache, 64, true}}, "");

    nlohmann::json steps = nlohmann::json::array({Failing("getPreviewImage", nlohmann::json::array())});
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.ProbePage(steps).string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> errors = Errors(run);
    ASSERT_EQ(errors.size(), 1u) << run.output;
    EXPECT_EQ(errors[0].rfind("attempt preview resync error: ", 0), 0u) << errors[0];
    if (Vectorworks()) {
        EXPECT_EQ(errors[0], "attempt preview resync error: Error exporting the current view to disk., location: 1106");
    }
    EXPECT_THAT(run.done["images"], IsEmpty());
    for (const auto& event : run.done["events"]) EXPECT_NE(event["action"], "BaseImageChanged");
}

}  // namespace
}  // namespace hostsim::testing
