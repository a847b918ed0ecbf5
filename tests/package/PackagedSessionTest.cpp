// tavro-hostsim from the unpacked Linux package, as a web team runs it: both
// hosts on the packaged demo page in a real headless Chromium, each loading
// the plug-in that lies beside the simulator in the package.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "SimulatorRun.h"

namespace {

using hostsim::testing::SchemaViolations;
using hostsim::testing::SimulatorRun;
using hostsim::testing::Workspace;

struct HostCase {
    const char* name;
    const char* plugin;  // relative to the unpacked folder
};

class PackagedSession : public ::testing::TestWithParam<HostCase> {};

TEST_P(PackagedSession, RunsTheDemoPageWithThePackagedPlugin) {
    Workspace workspace;
    const SimulatorRun run = workspace.Run(GetParam().name, {});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(std::string(GetParam().name) + " session passed"), std::string::npos) << run.output;
    EXPECT_EQ(run.done.value("ok", false), true) << run.done;
    const std::filesystem::path expected =
        (std::filesystem::path(TAVRO_UNPACKED) / GetParam().plugin).lexically_normal();
    EXPECT_EQ(run.transcript.value("plugin", std::string()), expected.string());
    // The schema shipped beside the simulator describes what it writes.
    EXPECT_EQ(SchemaViolations(workspace.TranscriptFile()), "");
}

INSTANTIATE_TEST_SUITE_P(BothHosts, PackagedSession,
                         ::testing::Values(HostCase{"vectorworks", "vectorworks/TavroPalette.so"},
                                           HostCase{"archicad", "archicad/Tavro.so"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
