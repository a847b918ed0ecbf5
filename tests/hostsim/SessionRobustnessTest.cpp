// The simulator keeps its own failures, the browser's odd messages and
// frames inside the page apart from what the plug-in and the page do.

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SimulatorRun.h"

namespace hostsim::testing {
namespace {

using ::testing::HasSubstr;

constexpr int kUsageExit = 64;

TEST(SessionRobustness, TimeoutsOutsideTheSaneRangeAreUsageErrors) {
    Workspace workspace;
    const std::filesystem::path page = workspace.Page("<p>never loaded</p>");
    for (const char* timeout : {"nan", "inf", "-inf", "1e300", "0", "0.5", "86401", "5x"}) {
        SimulatorRun run = workspace.Run("vectorworks", {"--page-dir", page.string(), "--timeout", timeout});
        EXPECT_EQ(run.exitCode, kUsageExit) << timeout << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr("--timeout")) << timeout;
    }
}

// A page that is busy for good when the plug-in answers it: the plug-in's
// script call must not throw into the plug-in, and the session ends at
// --timeout with the simulator's own reason.
TEST(SessionRobustness, APageThatStopsAnsweringEndsTheSessionAtTheTimeout) {
    const std::string html = R"(<script>
document.addEventListener('DOMContentLoaded', async () => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const bridge = () => window.ACAPI || window.tavroIntegrator;
  while (!(bridge() && bridge().getPreviewImage)) await sleep(10);
  bridge().getPreviewImage();
  for (;;) {}
});
</script>)";
    for (const char* mode : {"archicad", "vectorworks"}) {
        Workspace workspace;
        const auto start = std::chrono::steady_clock::now();
        SimulatorRun run = workspace.Run(mode, {"--page-dir", workspace.Page(html).string(), "--timeout", "6"});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.exitCode, 2) << mode << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr("the simulator lost the page")) << mode;
        EXPECT_LT(took, std::chrono::seconds(60)) << mode;  // hang detection only
    }
}

// The page may replace what the bridge uses (JSON.stringify, eval): its
// calls still reach the host as it made them, and its promises settle.
TEST(SessionRobustness, APageReplacingJsonFunctionsStillReachesTheHost) {
    const std::string html = R"(<script>
window.dispatchWebViewEvent = () => {};
document.addEventListener('DOMContentLoaded', async () => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  while (!window.ACAPI) await sleep(10);
  const real = JSON.stringify;
  JSON.stringify = () => '{"name": 7}';
  window.eval = () => { throw new Error('replaced'); };
  let answer;
  try { answer = await ACAPI.openUrlExternalBrowser('https://example.com/'); } finally { JSON.stringify = real; }
  console.log('hostsim:done ' + JSON.stringify({ ok: answer === true }));
});
</script>)";
    Workspace workspace;
    SimulatorRun run = workspace.Run("archicad", {"--page-dir", workspace.Page(html).string(), "--timeout", "20"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.Log("browserOpen").size(), 1u);
    EXPECT_EQ(run.Log("browserOpen")[0]["address"], "https://example.com/");
}

}  // namespace
}  // namespace hostsim::testing
