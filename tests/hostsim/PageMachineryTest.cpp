// What the page can and cannot reach of the simulator: the bridge of its
// host, in the palette's own document, and nothing of the machinery behind
// it; frames inside the palette neither call the host nor end the session.

#include <csignal>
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

class PageOfEveryHost : public ::testing::TestWithParam<std::string> {
protected:
    Workspace workspace_;
};

INSTANTIATE_TEST_SUITE_P(Hosts, PageOfEveryHost, ::testing::Values("vectorworks", "archicad"),
                         [](const auto& info) { return info.param; });

// A frame that says the session failed and frames whose own binding (when
// they have one) carries forged calls in both hosts' forms.
const char* const kFramedPage = R"(<!doctype html><body><script>
document.addEventListener('DOMContentLoaded', async () => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const report = { ok: true };
  report.symbols = Object.getOwnPropertySymbols(window).map(String);
  report.registered = typeof window[Symbol.for('tavro-hostsim')];
  report.inspect = typeof inspect;
  report.names = Object.getOwnPropertyNames(window).filter((name) => /hostsim/i.test(name));
  const framed = document.createElement('iframe');
  framed.srcdoc = '<script>console.log(\'hostsim:done {"ok": false, "from": "frame"}\');' +
    'if (window.ACAPI) ACAPI.openUrlExternalBrowser("https://frame.example/");<\/script>';
  const loaded = new Promise((resolve) => framed.addEventListener('load', resolve));
  document.body.appendChild(framed);
  await loaded;
  const blank = document.createElement('iframe');
  document.body.appendChild(blank);
  report.frameBridge = typeof framed.contentWindow.ACAPI;
  const forged = [
    { id: 1, object: 'ACAPI', name: 'openUrlExternalBrowser', value: 'https://forged.example/' },
    { name: 'tavroIntegrator.openUrlExternalBrowser', args: ['https://forged.example/'] },
  ];
  report.frameBindings = [];
  for (const frame of [framed.contentWindow, blank.contentWindow]) {
    const binding = frame.__tavroHostsimCall;
    report.frameBindings.push(typeof binding);
    if (typeof binding === 'function') for (const call of forged) binding(JSON.stringify(call));
  }
  await sleep(500);
  console.log('hostsim:done ' + JSON.stringify(report));
});
</script></body>)";

TEST_P(PageOfEveryHost, FramesAndThePageReachNothingOfTheSimulator) {
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.Page(kFramedPage).string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.done["symbols"], nlohmann::json::array());
    EXPECT_EQ(run.done["registered"], "undefined");
    EXPECT_EQ(run.done["inspect"], "undefined");
    EXPECT_EQ(run.done["names"], nlohmann::json::array());
    EXPECT_EQ(run.done["frameBridge"], "undefined");
    EXPECT_THAT(run.Log("bridgeCall"), IsEmpty());
    EXPECT_THAT(run.Log("browserOpen"), IsEmpty());
    // The frame's message is not the palette's.
    for (const auto& message : run.Log("console")) {
        EXPECT_THAT(message["text"].get<std::string>(), Not(HasSubstr(R"("from": "frame")")));
    }
}

// A browser converts a lone surrogate to U+FFFD when it hands a string to
// the host; the call is made and its promise settles.
const char* const kLoneSurrogatePage = R"(<!doctype html><script>
document.addEventListener('DOMContentLoaded', async () => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  while (!(window.ACAPI || (window.tavroIntegrator && tavroIntegrator.openUrlExternalBrowser))) await sleep(10);
  const results = [];
  for (const address of ['https://example.com/a\ud800b', 'https://example.com/c\udc00', 'https://example.com/\udc00\ud800']) {
    results.push(window.ACAPI ? await ACAPI.openUrlExternalBrowser(address) : tavroIntegrator.openUrlExternalBrowser(address));
  }
  console.log('hostsim:done ' + JSON.stringify({ ok: true, results }));
});
</script>)";

TEST_P(PageOfEveryHost, LoneSurrogatesReachThePluginAsReplacementCharacters) {
    SimulatorRun run = workspace_.Run(GetParam(), {"--page-dir", workspace_.Page(kLoneSurrogatePage).string()});

    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> opened;
    for (const auto& entry : run.Log("browserOpen")) opened.push_back(entry["address"].get<std::string>());
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a\uFFFDb", "https://example.com/c\uFFFD",
                                                "https://example.com/\uFFFD\uFFFD"}));
    if (GetParam() == "archicad") {
        EXPECT_EQ(run.done["results"], nlohmann::json::parse("[true, true, true]"));
    }
}

// The renderer dies while the plug-in's script waits for the page inside a
// bridge call: the session ends then, not at --timeout.
TEST(PageMachinery, ARendererKilledDuringABridgeCallEndsTheSessionAtOnce) {
    const std::string html = R"(<script>
document.addEventListener('DOMContentLoaded', async () => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  while (!window.ACAPI) await sleep(10);
  ACAPI.getPreviewImage();
  for (;;) {}
});
</script>)";
    Workspace workspace;
    int pid = workspace.Start("archicad", {"--page-dir", workspace.Page(html).string(), "--timeout", "120"});
    // The preview file is written just before the plug-in's event script.
    bool previewWritten = false;
    for (int wait = 0; wait < 600 && !previewWritten; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(workspace.Root(), ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->path().extension() == ".png") previewWritten = true;
        }
    }
    ASSERT_TRUE(previewWritten) << "the page never called getPreviewImage";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<std::filesystem::path> profiles = workspace.LeftProfiles();
    ASSERT_EQ(profiles.size(), 1u);
    std::vector<int> renderers = RenderersOf(profiles[0]);
    ASSERT_FALSE(renderers.empty());
    for (int renderer : renderers) kill(renderer, SIGKILL);

    int status = 0;
    waitpid(pid, &status, 0);
    SimulatorRun run = workspace.Collect(status);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_THAT(run.output, HasSubstr("renderer"));
    EXPECT_THAT(run.output, Not(HasSubstr("within 120 seconds")));
    EXPECT_THAT(workspace.LeftProfiles(), IsEmpty());
}

}  // namespace
}  // namespace hostsim::testing
