// A palette page that reloads while the plug-in's answer is on its way: a
// preview's long script being fetched, and on Archicad the promise of the
// call after it. What was meant for the document that went is dropped and
// recorded; the session goes on with the new document, whose own calls are
// answered as usual.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SimulatorRun.h"

namespace hostsim::testing {
namespace {

using ::testing::IsEmpty;

// The first document asks for a preview and reloads at once; the second
// asks again and ends the session once its own preview arrived.
const char* const kReloadingPage = R"(<!doctype html><meta charset="utf-8"><script>
let images = 0;
window.dispatchWebViewEvent = (event) => { if (event.action === 'BaseImageChanged') ++images; };
addEventListener('load', async () => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const bridge = () => window.ACAPI || window.tavroIntegrator;
  // Vectorworks defines its functions one by one: the last one says all are there.
  while (!(bridge() && bridge().registerAppRequest)) await sleep(10);
  if (!sessionStorage.getItem('reloaded')) {
    sessionStorage.setItem('reloaded', 'yes');
    bridge().getPreviewImage();
    location.reload();
    return;
  }
  const before = images;
  bridge().getPreviewImage();
  for (let waited = 0; images === before && waited < 60000; waited += 10) await sleep(10);
  console.log('hostsim:done ' + JSON.stringify({ ok: images > before }));
});
</script>)";

// Random pixels of this size make an event script of tens of megabytes:
// its fetch is still running when the reload commits.
const std::vector<std::string> kLargeView = {"--view", "1800x1800", "--view-noise"};

TEST(Navigation, AReloadWhileAPreviewIsOnItsWayKeepsTheSession) {
    struct Case {
        const char* mode;
        bool promised;  // the call is answered through a promise
    };
    const Case cases[] = {
        {"vectorworks", false},
        {"archicad", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Workspace workspace;
        std::vector<std::string> arguments = {"--page-dir", workspace.Page(kReloadingPage).string()};
        arguments.insert(arguments.end(), kLargeView.begin(), kLargeView.end());
        const SimulatorRun run = workspace.Run(c.mode, arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.done.is_object() && run.done["ok"] == true) << run.done.dump();
        EXPECT_THAT(run.Log("simulatorError"), IsEmpty());
        // The first preview's script went with its document.
        const std::vector<nlohmann::json> undelivered = run.Log("undelivered");
        ASSERT_EQ(undelivered.size(), 1u) << run.transcript["log"].dump(1);
        EXPECT_EQ(undelivered[0]["while"], "running a script");
        EXPECT_EQ(undelivered[0]["reason"], "the page's document changed");
        std::vector<std::string> dropped;
        for (const nlohmann::json& record : run.Log("droppedResult")) {
            dropped.push_back(record["name"]);
            EXPECT_EQ(record["reason"], "the document that called is gone");
        }
        // The first document's promise went with it; the second's was answered.
        EXPECT_EQ(dropped, c.promised ? std::vector<std::string>{"ACAPI.getPreviewImage"} : std::vector<std::string>{});
        EXPECT_EQ(run.Log("bridgeCall").size(), 2u);
        EXPECT_EQ(run.Log("bridgeResult").size(), c.promised ? 2u : 0u);
        EXPECT_EQ(SchemaViolations(workspace.TranscriptFile()), "");
    }
}

}  // namespace
}  // namespace hostsim::testing
