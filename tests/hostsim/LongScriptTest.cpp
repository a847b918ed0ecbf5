// Scripts too long for one DevTools message (a large preview's event): the
// page fetches them from the simulator's own origin and runs them in order
// with the other scripts, or, where the document's Content Security Policy
// forbids fetching or evaluating them so, they take the DevTools way. Either
// way the page gets exactly the plug-in's bytes.

#include <fstream>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SimulatorRun.h"

namespace hostsim::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Random pixels of this size make a PNG of about 1.2 MB, an event script of
// more than 4 MB.
const std::vector<std::string> kLargeView = {"--view", "600x600", "--view-noise"};

struct PageKind {
    const char* name;
    const char* policy;  // the document's Content Security Policy, if any
    bool replaces;       // the page replaces fetch, the body's reading and decoding, and eval
    bool fetched;        // the script goes the fetch way
};

const PageKind kPages[] = {
    {"plain", "", false, true},
    {"replacing", "", true, true},
    // The page may not evaluate strings; the simulator's call still may, as
    // a host's script runner may.
    {"no-eval", "script-src 'self'", false, true},
    // No fetching: the text cannot be had.
    {"no-connect", "script-src 'self' 'unsafe-eval'; connect-src 'none'", false, false},
};

class LongScript : public ::testing::TestWithParam<std::tuple<std::string, PageKind>> {
protected:
    std::filesystem::path PageFor(const PageKind& kind) {
        std::string head = "<meta charset=\"utf-8\">";
        if (*kind.policy) head += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(kind.policy) + "\">";
        const std::filesystem::path page =
            workspace_.Page("<!doctype html><html data-replace=\"" + std::string(kind.replaces ? "yes" : "no") +
                            "\"><head>" + head + "<script src=\"page.js\"></script></head><body></body></html>");
        std::filesystem::copy_file(std::filesystem::path(TAVRO_LONG_SCRIPT_PAGE) / "page.js", page / "page.js");
        return page;
    }

    // The PNG the plug-in read back, on the simulated drive.
    std::vector<unsigned char> PreviewOnDrive() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(workspace_.Root()))
            if (entry.path().extension() == ".png" && entry.path().parent_path().filename() == "cache")
                return ReadBytes(entry.path());
        return {};
    }

    Workspace workspace_;
};

TEST_P(LongScript, ReachesThePageWholeAndInOrder) {
    const auto& [mode, kind] = GetParam();
    std::vector<std::string> arguments = {"--page-dir", PageFor(kind).string()};
    arguments.insert(arguments.end(), kLargeView.begin(), kLargeView.end());
    const SimulatorRun run = workspace_.Run(mode, arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(run.done["ok"], true) << run.done.dump();

    const std::vector<unsigned char> png = PreviewOnDrive();
    ASSERT_GT(png.size(), 1000000u);
    EXPECT_EQ(run.done["bytes"], png.size());
    EXPECT_EQ(run.done["sha256"], Sha256Hex(png));
    EXPECT_THAT(run.done["log"], ElementsAre("image, ParentAppOS null"));

    // Only the preview's script is long; the short ones keep the DevTools way.
    int previews = 0;
    for (const nlohmann::json& script : run.Log("script")) {
        if (script["prefix"].get<std::string>().rfind("window.dispatchWebViewEvent({", 0) == 0 &&
            script["length"].get<std::size_t>() > 4000000u) {
            ++previews;
            EXPECT_EQ(script.value("fetched", false), kind.fetched);
            // Its run on the page's clock holds the moment the page's
            // handler got the event.
            if (kind.fetched) {
                ASSERT_TRUE(script.contains("ranInPage")) << script.dump();
                const double at = script["ranInPage"]["at"].get<double>();
                const double arrived = run.done["imageArrivedAt"].get<double>();
                EXPECT_LE(at, arrived);
                EXPECT_LE(arrived, at + script["ranInPage"]["ms"].get<double>());
            } else {
                EXPECT_FALSE(script.contains("ranInPage")) << script.dump();
            }
        } else {
            EXPECT_FALSE(script.contains("fetched")) << script.dump();
        }
    }
    EXPECT_EQ(previews, 1);
    // The simulator's fetch is none of the page's requests, and nothing failed.
    EXPECT_THAT(run.Log("requestFailed"), IsEmpty());
    EXPECT_THAT(run.Log("pageError"), IsEmpty());
    EXPECT_EQ(SchemaViolations(workspace_.TranscriptFile()), "");
}

INSTANTIATE_TEST_SUITE_P(Pages, LongScript,
                         ::testing::Combine(::testing::Values("vectorworks", "archicad"), ::testing::ValuesIn(kPages)),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A page that logs before any script, during the long preview's event and
// during the short registration script after it (its sessionStorage.setItem).
const char* const kLoggingScript = R"(
'use strict';
let image = null;
window.dispatchWebViewEvent = function (event) {
  if (event.action === 'BaseImageChanged') {
    console.log('during the long script');
    image = event.payload.image;
  }
};
const setItem = Storage.prototype.setItem;
Storage.prototype.setItem = function (key, value) {
  if (key === 'ParentAppOS') console.log('during a short script');
  return setItem.call(this, key, value);
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
window.addEventListener('load', async () => {
  console.log('before any script');
  while (!(window.ACAPI || (window.tavroIntegrator && window.tavroIntegrator.registerAppRequest))) await sleep(10);
  const bridge = window.ACAPI || window.tavroIntegrator;
  bridge.getPreviewImage();
  bridge.registerAppRequest();
  while (image === null || sessionStorage.getItem('ParentAppOS') === null) await sleep(10);
  console.log('hostsim:done ' + JSON.stringify({ ok: true, bytes: image.length }));
});
)";

class ConsoleDuringLongScript : public ::testing::TestWithParam<std::tuple<std::string, PageKind>> {
protected:
    Workspace workspace_;
};

// DevTools takes no stack trace of a console call while a long script runs
// (working out its place in the text costs seconds), on either way the
// script takes, and takes them again for the scripts after it; the messages
// themselves reach the transcript as ever.
TEST_P(ConsoleDuringLongScript, TakesNoStackTraceOnlyWhileTheLongScriptRuns) {
    const auto& [mode, kind] = GetParam();
    std::string head;
    if (*kind.policy) head = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(kind.policy) + "\">";
    const std::filesystem::path page =
        workspace_.Page("<!doctype html><html><head>" + head + "<script src=\"page.js\"></script></head></html>");
    std::ofstream(page / "page.js") << kLoggingScript;
    const std::filesystem::path protocol = workspace_.Folder() / "protocol.log";
    workspace_.environment.emplace_back("TAVRO_HOSTSIM_PROTOCOL_LOG", protocol.string());
    std::vector<std::string> arguments = {"--page-dir", page.string()};
    arguments.insert(arguments.end(), kLargeView.begin(), kLargeView.end());
    const SimulatorRun run = workspace_.Run(mode, arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GT(run.done["bytes"].get<std::size_t>(), 1000000u);

    std::vector<std::string> texts;
    for (const nlohmann::json& message : run.Log("console")) texts.push_back(message["text"].get<std::string>());
    EXPECT_THAT(texts, ::testing::IsSupersetOf({"before any script", "during the long script", "during a short script"}));
    for (const nlohmann::json& script : run.Log("script")) {
        if (script["length"].get<std::size_t>() > 4000000u) EXPECT_EQ(script.value("fetched", false), kind.fetched);
    }

    // Each message as Chromium reported it: with a stack trace or without.
    std::map<std::string, bool> withStack;
    std::ifstream log(protocol);
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("<- ", 0) != 0 || line.find("\"Runtime.consoleAPICalled\"") == std::string::npos) continue;
        for (const char* text : {"before any script", "during the long script", "during a short script"}) {
            if (line.find(std::string("\"value\":\"") + text + "\"") != std::string::npos)
                withStack[text] = line.find("\"stackTrace\"") != std::string::npos;
        }
    }
    EXPECT_EQ(withStack, (std::map<std::string, bool>{
                             {"before any script", true}, {"during the long script", false}, {"during a short script", true}}));
}

INSTANTIATE_TEST_SUITE_P(Pages, ConsoleDuringLongScript,
                         ::testing::Combine(::testing::Values("vectorworks", "archicad"),
                                            ::testing::Values(kPages[0], kPages[3])),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace hostsim::testing
