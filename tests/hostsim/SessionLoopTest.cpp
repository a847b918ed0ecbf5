// The session loop, the page machinery and the DevTools connection on a
// scripted browser (FakeChromium) and a scripted host, without Chromium or
// a plug-in: what a session makes of a page that navigates while an answer
// or a script is on its way, of a page that crashes or is detached, of a
// command that is never answered, and of messages cut at every byte.

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeChromium.h"
#include "browser/DevToolsConnection.h"
#include "browser/MessageFrames.h"
#include "hosts/HostMode.h"
#include "session/Session.h"
#include "../core/TempFolder.h"

namespace hostsim {
namespace {

using testing::FakeChromium;
using ::testing::HasSubstr;

// The session owns its transport; the test keeps the fake.
class Borrowed final : public DevToolsTransport {
public:
    explicit Borrowed(FakeChromium& fake) : fake_(fake) {}
    bool Send(const std::string& message) override { return fake_.Send(message); }
    std::optional<std::string> Receive() override { return fake_.Receive(); }
    void Close() override { fake_.Close(); }

private:
    FakeChromium& fake_;
};

// A host whose every step is the test's: what the palette defines, what it
// does when a document has loaded (the nth), and how it answers a call.
struct HostScriptSteps {
    std::function<void(PalettePage&)> open;
    std::function<void(PalettePage&, int load)> loaded;
    std::function<nlohmann::json(PalettePage&, const nlohmann::json& call)> call;
    std::function<void(Transcript&)> records;  // what the host records after a call
};

class ScriptedHost final : public HostMode {
public:
    ScriptedHost(const HostSetting& setting, HostScriptSteps steps)
        : page_(*setting.page), transcript_(*setting.transcript), steps_(std::move(steps)) {}
    const char* Name() const override { return "scripted"; }
    void OpenPalette() override {
        page_.LoadAddress("http://localhost:8080/index.html");
        if (steps_.open) steps_.open(page_);
    }
    PaletteInfo Palette() override { return {"Scripted", 300, 200}; }
    void PageLoaded() override {
        if (steps_.loaded) steps_.loaded(page_, ++loads_);
    }
    nlohmann::json Call(const nlohmann::json& request) override {
        return steps_.call ? steps_.call(page_, request) : nlohmann::json();
    }
    void CollectRecords() override {
        if (steps_.records) steps_.records(transcript_);
    }

private:
    PalettePage& page_;
    Transcript& transcript_;
    HostScriptSteps steps_;
    int loads_ = 0;
};

struct Outcome {
    int exitCode = -1;
    nlohmann::json transcript;
    nlohmann::json recording;  // with Setting::recordBridge
    // The log records of one kind.
    std::vector<nlohmann::json> Records(const std::string& kind) const {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& record : transcript.value("log", nlohmann::json::array())) {
            if (record.value("kind", "") == kind) found.push_back(record);
        }
        return found;
    }
    std::string Reason() const { return transcript["result"].value("reason", ""); }
};

struct Setting {
    Serving serving = Serving::kNone;
    bool interactive = false;
    double timeoutSeconds = 20;
    std::optional<std::chrono::milliseconds> commandTimeout;
    std::optional<std::filesystem::path> recordBridge;  // a file of its own; default: one in the test's folder
    bool recording = false;
};

Outcome RunScripted(FakeChromium& chromium, HostScriptSteps steps, const Setting& setting = {}) {
    tavro::testing::TempFolder temp;
    std::filesystem::create_directories(temp.path() / "page");
    std::ofstream(temp.path() / "page" / "index.html") << "<p>page</p>";
    SessionOptions options;
    options.mode = "scripted";
    options.root = temp.path() / "drive";
    options.pageFolder = temp.path() / "page";
    options.serving = setting.serving;
    options.interactive = setting.interactive;
    options.timeoutSeconds = setting.timeoutSeconds;
    options.transcriptFile = temp.path() / "transcript.json";
    if (setting.recording) options.bridgeRecordingFile = setting.recordBridge.value_or(temp.path() / "recording.json");
    SessionSeams seams;
    seams.browser = [&](const ChromiumOptions&) { return std::make_unique<Borrowed>(chromium); };
    seams.host = [&](const HostSetting& host) { return std::make_unique<ScriptedHost>(host, steps); };
    seams.commandTimeout = setting.commandTimeout;
    Outcome outcome;
    outcome.exitCode = RunSession(options, seams);
    std::ifstream file(*options.transcriptFile);
    outcome.transcript = nlohmann::json::parse(file, nullptr, false);
    if (setting.recording && !setting.recordBridge) {
        std::ifstream recording(*options.bridgeRecordingFile);
        outcome.recording = nlohmann::json::parse(recording, nullptr, false);
    }
    return outcome;
}

constexpr const char* kDone = "hostsim:done {\"ok\":true}";
const nlohmann::json kPromiseCall = {{"id", 1}, {"object", "ACAPI"}, {"name", "saveRenderedImage"}, {"value", "x"}};
const nlohmann::json kFunctionCall = {{"name", "tavroIntegrator.registerAppRequest"}, {"args", nlohmann::json::array()}};

// --- The bridge recording (--record-bridge)

// Every call in order with its whole arguments and scripts, the host's
// records of it without times, and Archicad's answer; what the plug-in ran
// outside a call is the set-up. The transcript keeps the same long texts
// only shortened.
TEST(BridgeRecording, KeepsEachCallWithItsWholeScriptsAndTheHostsRecords) {
    FakeChromium chromium;
    const std::string image(5000, 'A');
    const std::string event = "window.dispatchWebViewEvent(" + std::string(3000, '1') + ");";
    const nlohmann::json promised = {{"id", 1}, {"object", "ACAPI"}, {"name", "saveRenderedImage"},
                                     {"value", {image, "C:/R", "n"}}};
    int calls = 0;
    HostScriptSteps steps{
        [](PalettePage& page) {
            page.DefineObject("ACAPI", {"saveRenderedImage"});
            page.RunScript(std::string("set = 1;"));
        },
        [&](PalettePage&, int) {
            chromium.CallHost(promised);
            chromium.CallHost(kFunctionCall);
        },
        [&](PalettePage& page, const nlohmann::json& call) {
            ++calls;
            if (call.contains("id")) {
                page.RunScript(event);
                page.RunScript(std::u16string(u"second();"));
                return nlohmann::json{{"result", true}};
            }
            chromium.Console(kDone);
            return nlohmann::json();
        },
        [&](Transcript& transcript) {
            if (calls == 1) transcript.Log("report", {{"text", "save rendered image error: x"}, {"alert", true}});
        }};
    Setting setting;
    setting.recording = true;
    const Outcome outcome = RunScripted(chromium, steps, setting);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.Reason();
    EXPECT_EQ(outcome.recording["host"], "scripted");
    EXPECT_EQ(outcome.recording["setup"],
              (nlohmann::json{{{"defineObject", "ACAPI"}, {"functions", {"saveRenderedImage"}}}, {{"script", "set = 1;"}}}));
    const nlohmann::json expected = {
        {{"name", "saveRenderedImage"}, {"object", "ACAPI"}, {"value", {image, "C:/R", "n"}},
         {"scripts", {event, "second();"}},
         {"host", {{{"kind", "report"}, {"text", "save rendered image error: x"}, {"alert", true}}}},
         {"answer", {{"result", true}}}},
        {{"name", "tavroIntegrator.registerAppRequest"}, {"args", nlohmann::json::array()},
         {"scripts", nlohmann::json::array()}, {"host", nlohmann::json::array()}},
    };
    EXPECT_EQ(outcome.recording["calls"], expected);
    // The transcript still shortens what the recording keeps whole.
    EXPECT_NE(outcome.Records("bridgeCall").at(0)["value"], promised["value"]);
}

// A recording that cannot be written (a full device) fails the session
// that would pass, and the transcript says why.
TEST(BridgeRecording, ARecordingThatCannotBeWrittenFailsThePassingSession) {
    FakeChromium chromium;
    HostScriptSteps steps{{}, [&](PalettePage&, int) { chromium.Console(kDone); }, {}};
    Setting setting;
    setting.recording = true;
    setting.recordBridge = "/dev/full";
    const Outcome outcome = RunScripted(chromium, steps, setting);
    EXPECT_EQ(outcome.exitCode, kExitCannotWrite);
    EXPECT_EQ(outcome.Reason(), "could not write the bridge recording /dev/full: No space left on device");
    EXPECT_TRUE(outcome.transcript.is_object());
}

// --- A page that navigates while something is on its way to its document

struct NavigationCase {
    const char* name;
    Serving serving;
    // The host's steps for a fake whose page navigates at the worst moment.
    std::function<HostScriptSteps(FakeChromium&)> steps;
    const char* record;       // what the transcript keeps of it
    nlohmann::json expected;  // the members of each such record, in order
};

std::vector<NavigationCase> NavigationCases() {
    return {
        // The plug-in answers an Archicad promise after the page reloaded.
        {"ArchicadPromise", Serving::kNone,
         [](FakeChromium& chromium) {
             return HostScriptSteps{
                 [](PalettePage& page) { page.DefineObject("ACAPI", {"saveRenderedImage"}); },
                 [&chromium](PalettePage&, int load) {
                     if (load == 1) chromium.CallHost(kPromiseCall);
                     if (load == 2) chromium.Console(kDone);
                 },
                 [&chromium](PalettePage&, const nlohmann::json&) {
                     chromium.Navigate();
                     return nlohmann::json{{"result", true}};
                 }};
         },
         "droppedResult", {{{"name", "ACAPI.saveRenderedImage"}, {"reason", "the document that called is gone"}}}},
        // A Vectorworks call's script meets the navigation in the renderer.
        {"VectorworksCallScript", Serving::kNone,
         [](FakeChromium& chromium) {
             chromium.On("Runtime.evaluate", [&chromium](const nlohmann::json& command) -> std::optional<FakeChromium::Reply> {
                 if (command["params"].value("expression", "") != "dispatchWebViewEvent({})") return std::nullopt;
                 chromium.Navigate();
                 return FakeChromium::Error("Execution context was destroyed.");
             });
             return HostScriptSteps{
                 {},
                 [&chromium](PalettePage& page, int load) {
                     page.DefineFunction("tavroIntegrator.registerAppRequest");
                     if (load == 1) chromium.CallHost(kFunctionCall);
                     if (load == 2) chromium.Console(kDone);
                 },
                 [](PalettePage& page, const nlohmann::json&) {
                     page.RunScript(std::string("dispatchWebViewEvent({})"));
                     return nlohmann::json();
                 }};
         },
         "undelivered", {{{"while", "running a script"}, {"reason", "the page's document changed"}}}},
        // Vectorworks defines its functions one by one when a document has
        // loaded; the page reloads after the first, and the next document's
        // machinery is not there yet for the second. The next load defines both.
        {"VectorworksDefiningFunctions", Serving::kNone,
         [](FakeChromium& chromium) {
             chromium.On("Runtime.callFunctionOn", [&chromium](const nlohmann::json& command) -> std::optional<FakeChromium::Reply> {
                 const nlohmann::json first = {{{"value", "tavroIntegrator.first"}}};
                 if (chromium.Document() != 2 || command["params"].value("arguments", nlohmann::json()) != first) {
                     return std::nullopt;
                 }
                 chromium.EndDocument();
                 return FakeChromium::Error("Cannot find context with specified id");
             });
             return HostScriptSteps{
                 {},
                 [&chromium](PalettePage& page, int load) {
                     page.DefineFunction("tavroIntegrator.first");
                     page.DefineFunction("tavroIntegrator.second");
                     if (load == 1) chromium.ShowNextDocument();
                     if (load == 2) chromium.Console(kDone);
                 },
                 {}};
         },
         "undelivered",
         {{{"while", "defining tavroIntegrator.first"}, {"reason", "the page's document changed"}},
          {{"while", "defining tavroIntegrator.second"}, {"reason", "the page's document changed"}}}},
        // A preview's long script is being fetched when the page reloads;
        // the fetch's answer never comes.
        {"LongScriptFetch", Serving::kIntercept,
         [](FakeChromium& chromium) {
             chromium.On("Runtime.callFunctionOn", [&chromium](const nlohmann::json& command) -> std::optional<FakeChromium::Reply> {
                 if (command["params"].value("functionDeclaration", "").find("fetchShelved") == std::string::npos) {
                     return std::nullopt;
                 }
                 chromium.Navigate();
                 return FakeChromium::NoAnswer();
             });
             return HostScriptSteps{
                 {},
                 [&chromium](PalettePage& page, int load) {
                     if (load == 1) page.RunScript(std::string(3u << 20, ' '));
                     if (load == 2) chromium.Console(kDone);
                 },
                 {}};
         },
         "undelivered", {{{"while", "running a script"}, {"reason", "the page's document changed"}}}},
    };
}

TEST(PageLife, ANavigationDropsWhatWasOnItsWayAndTheSessionGoesOn) {
    for (const NavigationCase& c : NavigationCases()) {
        // Whole messages, and every message cut at every byte.
        for (std::size_t split : {std::size_t{1} << 16, std::size_t{1}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(split));
            FakeChromium chromium(split);
            Setting setting;
            setting.serving = c.serving;
            const Outcome outcome = RunScripted(chromium, c.steps(chromium), setting);
            EXPECT_EQ(outcome.exitCode, kExitPassed) << outcome.Reason();
            const std::vector<nlohmann::json> records = outcome.Records(c.record);
            ASSERT_EQ(records.size(), c.expected.size()) << outcome.transcript.dump(1);
            for (std::size_t i = 0; i < records.size(); ++i) {
                for (const auto& [key, value] : c.expected[i].items()) EXPECT_EQ(records[i][key], value) << key;
            }
            EXPECT_TRUE(outcome.Records("simulatorError").empty());
            EXPECT_EQ(chromium.Document(), 3);  // the blank one, the first and the reloaded one
        }
    }
}

// A promise of a document that is gone already is not sent at all.
TEST(PageLife, AnAnswerForADocumentGoneBeforeItIsSentIsDropped) {
    FakeChromium chromium;
    const Outcome outcome = RunScripted(
        chromium, {[](PalettePage& page) { page.DefineObject("ACAPI", {"saveRenderedImage"}); },
                   [&chromium](PalettePage&, int load) {
                       if (load == 1) {
                           chromium.CallHost(kPromiseCall);
                           chromium.Navigate();
                       }
                       if (load == 2) chromium.Console(kDone);
                   },
                   [](PalettePage&, const nlohmann::json&) { return nlohmann::json{{"result", 1}}; }});
    EXPECT_EQ(outcome.exitCode, kExitPassed) << outcome.Reason();
    EXPECT_EQ(outcome.Records("bridgeCall").size(), 1u);
    EXPECT_EQ(outcome.Records("droppedResult").size(), 1u);
    for (const nlohmann::json& command : chromium.Sent("Runtime.callFunctionOn")) {
        EXPECT_THAT(command["params"].value("functionDeclaration", ""), ::testing::Not(HasSubstr("settle")));
    }
}

// --- A page that is gone for good ends the session

TEST(PageLife, ACrashedOrDetachedPageEndsTheSession) {
    struct Case {
        const char* name;
        nlohmann::json event;
        bool duringCall;  // while the host answers a promise, or while the loop waits
        const char* reason;
    };
    const Case cases[] = {
        {"CrashWhileIdle", {{"method", "Inspector.targetCrashed"}, {"params", nlohmann::json::object()}}, false,
         "the page's renderer crashed"},
        {"CrashDuringACall", {{"method", "Inspector.targetCrashed"}, {"params", nlohmann::json::object()}}, true,
         "the simulator lost the page while answering ACAPI.saveRenderedImage: the page's renderer crashed"},
        {"DetachedWhileIdle",
         {{"method", "Target.detachedFromTarget"}, {"params", {{"sessionId", FakeChromium::kSessionId}}}, {"sessionId", ""}},
         false, "the palette's page was closed"},
        {"DetachedDuringACall",
         {{"method", "Target.detachedFromTarget"}, {"params", {{"sessionId", FakeChromium::kSessionId}}}, {"sessionId", ""}},
         true, "the simulator lost the page while answering ACAPI.saveRenderedImage: the palette's page was closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeChromium chromium;
        nlohmann::json event = c.event;
        if (event.value("sessionId", "x").empty()) event.erase("sessionId");
        const Outcome outcome = RunScripted(
            chromium, {[](PalettePage& page) { page.DefineObject("ACAPI", {"saveRenderedImage"}); },
                       [&](PalettePage&, int) {
                           if (c.duringCall) {
                               chromium.CallHost(kPromiseCall);
                           } else {
                               chromium.Emit(event);
                           }
                       },
                       [&](PalettePage&, const nlohmann::json&) {
                           chromium.Emit(event);
                           return nlohmann::json{{"result", 1}};
                       }});
        EXPECT_EQ(outcome.exitCode, kExitSessionFailed);
        EXPECT_EQ(outcome.Reason(), c.reason);
    }
}

// --- Every command has its own time, also in an interactive session

TEST(DevToolsCommands, ACommandNeverAnsweredEndsTheSessionNamingItsMethod) {
    for (bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "interactive" : "headless");
        FakeChromium chromium;
        // A visible window's sizes, as the page reports them once settled.
        chromium.On("Browser.getWindowForTarget", [](const nlohmann::json&) {
            return std::optional<FakeChromium::Reply>({{{"windowId", 1}, {"bounds", {{"width", 300}, {"height", 200}}}}});
        });
        chromium.On("Browser.getWindowBounds", [](const nlohmann::json&) {
            return std::optional<FakeChromium::Reply>({{{"bounds", {{"width", 300}, {"height", 200}}}}});
        });
        chromium.On("Runtime.evaluate", [](const nlohmann::json& command) -> std::optional<FakeChromium::Reply> {
            if (command["params"].value("expression", "") == "stuck()") return FakeChromium::NoAnswer();
            return FakeChromium::Reply{{{"result", {{"type", "object"}, {"value", {300, 200, 300, 200}}}}}};
        });
        Setting setting;
        setting.interactive = interactive;
        setting.timeoutSeconds = 600;
        setting.commandTimeout = std::chrono::milliseconds(300);
        const Outcome outcome = RunScripted(
            chromium, {{}, [](PalettePage& page, int) { page.RunScript(std::string("stuck()")); }, {}}, setting);
        EXPECT_EQ(outcome.exitCode, kExitSessionFailed);
        EXPECT_EQ(outcome.Reason(),
                  "the simulator lost the page while running a script: Chromium did not answer Runtime.evaluate "
                  "within 300 ms");
    }
}

// --- The page machinery's calls into the document

// Each bridge call answers the machinery's waiting call; unless another
// waits at once, the document's next call waits for Chromium's next batch.
TEST(PageMachinery, AWaitingCallIsReArmedAfterEveryBridgeCall) {
    FakeChromium chromium;
    const Outcome outcome = RunScripted(
        chromium, {{},
                   [&chromium](PalettePage& page, int) {
                       page.DefineFunction("tavroIntegrator.registerAppRequest");
                       for (int call = 0; call < 3; ++call) chromium.CallHost(kFunctionCall);
                       chromium.Console(kDone);
                   },
                   {}});
    ASSERT_EQ(outcome.exitCode, kExitPassed) << outcome.Reason();
    int waiting = 0;
    for (const nlohmann::json& command : chromium.Sent("Runtime.callFunctionOn")) {
        if (command["params"].value("functionDeclaration", "").find("awaitNextCall") == std::string::npos) continue;
        EXPECT_EQ(command["params"]["objectId"], "machinery-2");
        ++waiting;
    }
    EXPECT_EQ(waiting, 1 + 3);  // one once the machinery is handed over, one after each call
}

// A script too long for one message goes in pieces; the next long script's
// pieces are its own, and each is run once.
TEST(PageMachinery, EachLongScriptRunsItsOwnPiecesOnce) {
    FakeChromium chromium;
    const std::string first = "first();" + std::string(25u << 20, 'a');
    const std::string second = "second();" + std::string(25u << 20, 'b');
    const Outcome outcome = RunScripted(chromium, {{},
                                                   [&](PalettePage& page, int) {
                                                       page.RunScript(first);
                                                       page.RunScript(second);
                                                       chromium.Console(kDone);
                                                   },
                                                   {}});
    ASSERT_EQ(outcome.exitCode, kExitPassed) << outcome.Reason();
    std::vector<std::string> ran;  // what each runPieces ran
    std::string pieces;
    for (const nlohmann::json& command : chromium.Sent("Runtime.callFunctionOn")) {
        const std::string declaration = command["params"].value("functionDeclaration", "");
        if (declaration.find("appendPiece") != std::string::npos) {
            pieces += command["params"]["arguments"][0]["value"].get<std::string>();
        } else if (declaration.find("runPieces") != std::string::npos) {
            ran.push_back(std::exchange(pieces, {}));
        }
    }
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_TRUE(ran[0] == first);
    EXPECT_TRUE(ran[1] == second);
    EXPECT_TRUE(pieces.empty());
}

// --- The pipe's framing

TEST(MessageFrames, WholeMessagesHoweverTheStreamIsCut) {
    const std::vector<std::string> messages = {"{\"id\":1}", "", std::string(70000, 'x'), "{\"method\":\"a\"}"};
    std::string stream;
    for (const std::string& message : messages) stream += message + '\0';
    stream += "{\"unfinished\"";
    // One cut at every byte, and a stream a byte at a time.
    for (std::size_t cut = 0; cut <= stream.size(); cut += cut < 80 || cut + 80 > stream.size() ? 1 : 997) {
        for (bool bytewise : {false, true}) {
            if (bytewise && cut != 0) continue;
            SCOPED_TRACE("cut at " + std::to_string(cut) + (bytewise ? ", a byte at a time" : ""));
            MessageFrames frames;
            std::vector<std::string> got;
            auto feed = [&](std::string_view bytes) {
                frames.Append(bytes);
                while (std::optional<std::string> message = frames.Next()) got.push_back(*message);
            };
            if (bytewise) {
                for (char byte : stream) feed(std::string_view(&byte, 1));
            } else {
                feed(std::string_view(stream).substr(0, cut));
                feed(std::string_view(stream).substr(cut));
            }
            EXPECT_TRUE(got == messages);
            EXPECT_EQ(frames.Pending(), std::strlen("{\"unfinished\""));
        }
    }
}

}  // namespace
}  // namespace hostsim
