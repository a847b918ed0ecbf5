#include "session/Session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <map>
#include <stdexcept>

#include <sys/resource.h>

#include <tavro/PageBridge.h>

#include "browser/DevToolsConnection.h"
#include "browser/DevToolsEndpoint.h"
#include "session/FileWatch.h"
#include "hosts/HostMode.h"
#include "serving/HttpPageServer.h"
#include "session/OutputFiles.h"
#include "session/BridgeCalls.h"
#include "serving/PageFiles.h"
#include "serving/PageFolderWatch.h"
#include "page/PageMachinery.h"
#include "serving/PageRequests.h"
#include "page/PageView.h"
#include "page/ScriptShelf.h"

namespace hostsim {
namespace {

char gActivity[512] = "starting";
const char* DescribeActivity() { return gActivity; }
void SetActivity(const std::string& text) {
    std::snprintf(gActivity, sizeof gActivity, "%s", text.c_str());
}

class SessionFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string ConsoleText(const nlohmann::json& arguments) {
    std::string text;
    if (!arguments.is_array()) return text;
    for (const auto& argument : arguments) {
        if (!text.empty()) text += ' ';
        if (!argument.is_object()) {
            text += '?';
        } else if (argument.contains("value")) {
            text += argument["value"].is_string() ? argument["value"].get<std::string>() : argument["value"].dump();
        } else if (argument.contains("description") && argument["description"].is_string()) {
            text += argument["description"].get<std::string>();
        } else {
            std::string type = TextAt(argument, "type");
            text += type.empty() ? "?" : type;
        }
    }
    return text;
}

// Why the page ended with ok: false, in its own words: its "reason", "why"
// or "message" member, or else the whole object.
std::string PageReason(const nlohmann::json& done) {
    for (const char* key : {"reason", "why", "message"}) {
        if (!done.contains(key)) continue;
        const nlohmann::json& value = done[key];
        return value.is_string() ? value.get<std::string>()
                                 : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return done.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

class Session final : public PalettePage {
public:
    explicit Session(const SessionOptions& options)
        : options_(options),
          files_(options.pageFolder, options.startFile, options.serveDotfiles),
          watch_(options.root),
          requests_(options.serving == Serving::kNone ? std::string() : kDevelopmentAddress) {}

    int Run();

    // --- PalettePage
    void LoadAddress(const std::string& address) override {
        transcript_.Log("loadAddress", {{"address", address}});
        address_ = address;
        if (navigated_) Navigate();
    }
    void RunScript(const std::string& script) override { Run(script); }
    void RunUtf16Script(std::u16string_view script) override { Run(script); }
    void DefineFunction(const std::string& fullName) override {
        transcript_.Log("defineFunction", {{"name", fullName}});
        OnPage("defining " + fullName, [&] {
            if (auto error = machinery_->DefineFunction(fullName)) PageError("defining " + fullName + " failed: " + *error);
        });
    }
    void DefineObject(const std::string& name, const std::vector<std::string>& functions) override {
        transcript_.Log("defineObject", {{"name", name}, {"functions", functions}});
        OnPage("defining " + name, [&] { machinery_->DefineObject(name, functions, navigated_); });
    }

private:
    // Runs a script (UTF-8 or UTF-16) and records it; a long script's digest
    // is taken while the page gets it.
    template <typename Text>
    void Run(const Text& script) {
        std::future<nlohmann::json> digest;
        std::size_t entry = 0;
        if (script.size() > PageMachinery::kFetchedScriptBytes) {
            digest = std::async(std::launch::async, [&script] { return Transcript::Digest(script); });
            entry = transcript_.Log("script");
        } else {
            entry = transcript_.Log("script", Transcript::Digest(script));
        }
        OnPage("running a script", [&] {
            const PageMachinery::ScriptRun run = machinery_->RunScript(script);
            if (run.fetched) transcript_.Amend(entry, "fetched", true);
            if (run.exception) PageError("a script the plug-in ran threw: " + *run.exception);
        });
        if (digest.valid()) {
            const nlohmann::json digested = digest.get();
            for (const auto& [key, value] : digested.items()) transcript_.Amend(entry, key, value);
        }
    }

    void StartServing();
    void Navigate();
    bool HandleEvent(const nlohmann::json& event);
    bool ServeRequest(const nlohmann::json& event);
    void HandleBridgeCall(const nlohmann::json& call, long document);
    void RecordFiles();
    bool HandleNetworkEvent(const std::string& method, const nlohmann::json& params);
    void RequestFailed(const std::string& address, const std::string& why);
    void ReloadOnChanges();
    void HearLateRequests();
    void ReportMissedFiles();
    bool WindowClosedSoon();
    // Writes --screenshot; why it failed, or nothing.
    std::optional<std::string> WriteScreenshot();
    void PageError(const std::string& text) {
        transcript_.Log("pageError", {{"text", text}});
        if (!options_.interactive && !failure_) failure_ = "the page reported an error: " + text;
    }
    void Finish(int code, const std::string& reason);
    std::string TimedOut() const {
        return "no \"hostsim:done\" message from the page within " +
               std::to_string(static_cast<long>(options_.timeoutSeconds)) + " seconds";
    }
    // Names the timeout first when a command failed because the session's
    // time ran out.
    std::string PastDeadline() const { return Clock::now() >= deadline_ ? TimedOut() + "; " : std::string(); }
    // Runs a call into the page for the plug-in. A real host's script runner
    // never throws, so a failure of the simulator or browser is recorded as
    // the session's failure instead of reaching the plug-in; the page counts
    // as gone and later calls are skipped.
    template <typename Action>
    void OnPage(const std::string& what, Action action) {
        if (pageDead_) return;
        try {
            action();
        } catch (const std::exception& error) {
            pageDead_ = true;
            transcript_.Log("simulatorError", {{"while", what}, {"text", error.what()}});
            if (!failure_) failure_ = PastDeadline() + "the simulator lost the page while " + what + ": " + error.what();
        }
    }

    SessionOptions options_;
    PageFiles files_;
    FileWatch watch_;
    std::unique_ptr<PageFolderWatch> pageWatch_;  // reloads an interactive page when its files change
    PageRequests requests_;
    std::vector<HttpPageServer::Refused> missed_;  // what interception refused, not yet reported
    Transcript transcript_;
    DialogPolicy dialogs_;
    std::unique_ptr<DevToolsConnection> devTools_;
    std::shared_ptr<DevToolsEndpoint> endpoint_;  // for a test framework, with --remote-debugging-port
    std::unique_ptr<PageView> page_;
    std::unique_ptr<PageMachinery> machinery_;
    ScriptShelf shelf_;  // before the server that serves it
    std::unique_ptr<HttpPageServer> server_;
    std::string forwardTo_;  // where intercepted requests go on to, if anywhere
    std::unique_ptr<HostMode> host_;
    std::string address_;
    std::string frameId_;
    std::string blankLoaderId_;
    bool navigated_ = false;
    bool closed_ = false;
    bool intercepting_ = false;
    bool pageDead_ = false;
    Clock::time_point deadline_;
    std::optional<std::string> failure_;
    std::optional<nlohmann::json> done_;
};

void Session::StartServing() {
    std::string how;
    if (options_.serving == Serving::kNone) {
        how = "none (a development server already runs on port 8080)";
    } else {
        if (options_.serving == Serving::kAuto) {
            server_ = std::make_unique<HttpPageServer>(files_, &shelf_);
            if (server_->Start(kDevelopmentPort)) {
                how = "an HTTP server on 127.0.0.1:8080";
            } else {
                server_.reset();
            }
        }
        if (!server_) {
            // Requests are handed on to a server of the simulator's on a
            // port of its own: the page keeps seeing localhost:8080, and its
            // documents count as loaded from the loopback interface, so that
            // the browser lets them fetch from there.
            server_ = std::make_unique<HttpPageServer>(files_, &shelf_);
            if (std::optional<int> port = server_->StartOnAnyPort()) {
                forwardTo_ = "http://127.0.0.1:" + std::to_string(*port);
            } else {
                server_.reset();
            }
            devTools_->SetImmediateHandler([this](const nlohmann::json& event) { return ServeRequest(event); });
            page_->InterceptRequests(kDevelopmentAddress + std::string("/*"));
            intercepting_ = true;
            how = options_.serving == Serving::kAuto ? "request interception (port 8080 is taken)"
                                                     : "request interception";
        }
        if (server_) machinery_->ServeLongScripts(shelf_, kDevelopmentAddress);
    }
    transcript_.Set("pageFolder", files_.Folder().string());
    transcript_.Set("serving", how);
    if (options_.serving != Serving::kNone) {
        std::cout << "tavro-hostsim: serving " << files_.Folder().string() << " at http://localhost:8080 through "
                  << how << std::endl;
    }
}

void Session::Navigate() {
    navigated_ = true;
    SetActivity("loading " + address_);
    std::optional<std::string> error = page_->Navigate(address_);
    if (!error) return;
    std::string reason = "the palette's page " + address_ + " did not load (" + *error + ")";
    if (address_.rfind(tavro::ProductionAddress(), 0) == 0) {
        reason += "; without the development marker C:/tavro-dev-environment the palette loads the "
                  "production address, which needs a network connection";
    } else if (options_.serving == Serving::kNone) {
        reason += "; with --no-serve a development server must already listen on port 8080";
    }
    failure_ = reason;
}

// Request interception answers from the page folder; it touches nothing but
// files, so it may run while a command waits.
bool Session::ServeRequest(const nlohmann::json& event) {
    if (TextAt(event, "method") != "Fetch.requestPaused") return false;
    if (!event.contains("params") || !event["params"].is_object()) return true;
    const nlohmann::json& params = event["params"];
    const std::string requestId = TextAt(params, "requestId");
    if (requestId.empty() || !params.contains("request")) return true;
    const std::string url = TextAt(params["request"], "url");
    if (!forwardTo_.empty() && url.rfind(kDevelopmentAddress, 0) == 0) {
        page_->ContinueRequestAt(requestId, forwardTo_ + url.substr(std::strlen(kDevelopmentAddress)));
    } else if (PageAnswer answer = files_.Answer(PageFiles::PathOf(url)); answer.file) {
        page_->Fulfill(requestId, 200, answer.file->contentType, answer.file->body);
    } else {
        page_->Fulfill(requestId, answer.status, "text/plain",
                       answer.status == 400 ? "Bad request" : answer.status == 403 ? "Forbidden" : "Not found");
        missed_.push_back({url, answer.reason});
    }
    return true;
}

// What the page folder did not have is told by the serving side: the
// browser's own account of a page's first requests can miss some while a
// new renderer takes the page over.
void Session::ReportMissedFiles() {
    std::vector<HttpPageServer::Refused> missed = std::exchange(missed_, {});
    if (server_) {
        for (HttpPageServer::Refused& refused : server_->TakeRefused()) missed.push_back(std::move(refused));
    }
    for (const HttpPageServer::Refused& refused : missed) {
        // The browser's own look-up, not the page's.
        if (PageFiles::PathOf(refused.address) != "/favicon.ico") RequestFailed(refused.address, refused.reason);
    }
}

void Session::RecordFiles() {
    for (const WrittenFile& file : watch_.Changes()) {
        transcript_.Log("fileWritten", file.ToJson(options_.root));
        if (!file.OnDrive(options_.root)) {
            std::cerr << "tavro-hostsim: warning: " << file.path.string() << " was written outside the simulated drive\n";
        }
    }
}

void Session::HandleBridgeCall(const nlohmann::json& call, long document) {
    transcript_.Log("bridgeCall", BridgeCallRecord(call));
    const std::string name = BridgeCallName(call);
    SetActivity("the plug-in handled the page's call " + name);
    nlohmann::json answer = host_->Call(call);
    SetActivity("waiting for the page");
    host_->CollectRecords();
    RecordFiles();
    if (!call.contains("id")) return;
    const bool ok = !answer.contains("error");
    nlohmann::json value = ok ? answer.value("result", nlohmann::json()) : answer["error"];
    transcript_.Log("bridgeResult", {{"name", name}, {ok ? "result" : "error", Transcript::Shorten(value)}});
    OnPage("answering " + name, [&] {
        if (!machinery_->Settle(document, call["id"].get<long>(), ok, value)) {
            transcript_.Log("droppedResult", {{"name", name}, {"reason", "the document that called is gone"}});
        }
    });
}

void Session::RequestFailed(const std::string& address, const std::string& why) {
    transcript_.Log("requestFailed", {{"address", address}, {"reason", why}});
    std::cerr << "tavro-hostsim: warning: the page's request for " << address << " failed: " << why << std::endl;
}

// True when the event was about the page's requests.
bool Session::HandleNetworkEvent(const std::string& method, const nlohmann::json& params) {
    if (method.rfind("Network.", 0) != 0) return false;
    for (const FailedRequest& failed : requests_.Observe(method, params)) RequestFailed(failed.address, failed.reason);
    return true;
}

// The browser tells of the page's requests on another path than of its
// console: a failure the page saw before it ended may still be on its way.
// The page's requests are listened to until they have been quiet a while.
void Session::HearLateRequests() {
    const Clock::time_point last = std::min(deadline_, Clock::now() + std::chrono::seconds(2));
    Clock::time_point quiet = Clock::now() + std::chrono::milliseconds(300);
    while (std::optional<nlohmann::json> event = devTools_->NextEvent(std::min(quiet, last))) {
        const std::string method = TextAt(*event, "method");
        if (method.rfind("Network.", 0) != 0 || !event->contains("params") || !(*event)["params"].is_object()) continue;
        HandleNetworkEvent(method, (*event)["params"]);
        quiet = Clock::now() + std::chrono::milliseconds(300);
    }
}

std::optional<std::string> Session::WriteScreenshot() {
    if (!options_.screenshotFile) return std::nullopt;
    std::vector<unsigned char> png = page_->Screenshot();
    auto error = WriteOutputFile(*options_.screenshotFile, std::string(png.begin(), png.end()));
    if (!error) return std::nullopt;
    const std::string text = "could not write the screenshot " + options_.screenshotFile->string() + ": " + *error;
    transcript_.Set("screenshotError", text);
    std::cerr << "tavro-hostsim: " << text << "\n";
    return text;
}

bool Session::WindowClosedSoon() {
    const Clock::time_point until = std::min(deadline_, Clock::now() + std::chrono::seconds(2));
    try {
        while (std::optional<nlohmann::json> event = devTools_->NextEvent(until)) {
            if (TextAt(*event, "method") == "Target.detachedFromTarget" &&
                PageGoneReason(*event, page_->SessionId())) {
                return true;
            }
        }
    } catch (const BrowserGone&) {
        return true;  // its last window
    }
    return false;
}

void Session::ReloadOnChanges() {
    std::optional<std::filesystem::path> changed = pageWatch_ ? pageWatch_->Changed() : std::nullopt;
    if (!changed || pageDead_) return;
    transcript_.Log("pageReload", {{"changed", changed->string()}});
    std::cout << "tavro-hostsim: " << changed->string() << " changed; reloading the page" << std::endl;
    OnPage("reloading the page", [&] { page_->Call("Page.reload", {{"ignoreCache", true}}); });
}

// True when the session is over.
bool Session::HandleEvent(const nlohmann::json& event) {
    static const nlohmann::json kNoParams = nlohmann::json::object();
    const std::string method = TextAt(event, "method");
    const nlohmann::json& params = event.contains("params") && event["params"].is_object() ? event["params"] : kNoParams;
    if (machinery_->Observe(event) || HandleNetworkEvent(method, params)) return false;
    if (method == "Runtime.bindingCalled" && TextAt(params, "name") == PageMachinery::kBindingName) {
        std::optional<nlohmann::json> call = DecodeBridgeCall(TextAt(params, "payload"));
        if (!machinery_->FromMainDocument(params)) {
            transcript_.Log("droppedCall", {{"reason", "not from the palette's main frame"}});
        } else if (!call) {
            transcript_.Log("droppedCall", {{"reason", "malformed"}});
        } else {
            HandleBridgeCall(*call, machinery_->Document());
        }
    } else if (method == "Runtime.consoleAPICalled") {
        // The palette's own messages only: a frame inside it cannot end the session.
        if (!machinery_->FromMainDocument(params)) return false;
        std::string text = ConsoleText(params.contains("args") ? params["args"] : kNoParams);
        std::string level = TextAt(params, "type");
        transcript_.Log("console", {{"level", level.empty() ? "log" : level}, {"text", Transcript::Shorten(text)}});
        if (text.rfind(kDoneMessagePrefix, 0) == 0) {
            nlohmann::json done = nlohmann::json::parse(text.substr(std::strlen(kDoneMessagePrefix)), nullptr, false);
            if (done.is_discarded() || !done.is_object() || !done.contains("ok") || !done["ok"].is_boolean()) {
                PageError("the hostsim:done message must carry a JSON object with a boolean \"ok\": " + text);
            } else {
                done_ = done;
                transcript_.Set("done", done);
            }
            return !options_.interactive;
        }
    } else if (method == "Runtime.exceptionThrown") {
        PageError("uncaught " + DescribeException(params.contains("exceptionDetails") ? params["exceptionDetails"] : kNoParams));
    } else if (method == "Page.lifecycleEvent") {
        if (TextAt(params, "name") == "load" && TextAt(params, "frameId") == frameId_ &&
            TextAt(params, "loaderId") != blankLoaderId_) {
            transcript_.Log("pageLoaded");
            SetActivity("the host defined the page's functions");
            host_->PageLoaded();
            SetActivity("waiting for the page");
            // The window may be closed at any time: its picture is taken now.
            if (options_.interactive) {
                try {
                    WriteScreenshot();
                } catch (const DevToolsError& error) {
                    transcript_.Set("screenshotError", error.what());
                }
            }
        }
    } else if (method == "Page.javascriptDialogOpening") {
        transcript_.Log("pageDialog", {{"type", TextAt(params, "type")}, {"message", TextAt(params, "message")}});
        OnPage("closing a page dialog", [&] { page_->Call("Page.handleJavaScriptDialog", {{"accept", true}}); });
    } else if (auto gone = PageGoneReason(event, page_->SessionId()); gone && method != "Target.detachedFromTarget") {
        // A closed window takes its renderer along: the browser says so next.
        if (options_.interactive && WindowClosedSoon()) {
            closed_ = true;
        } else {
            failure_ = *gone;
        }
        return true;
    } else if (method == "Target.detachedFromTarget" && TextAt(params, "sessionId") == page_->SessionId()) {
        // Closing the window is how a person ends an interactive session.
        if (!options_.interactive) failure_ = "the palette's page was closed";
        closed_ = true;
        return true;
    }
    return failure_.has_value() || pageDead_;
}

void Session::Finish(int code, const std::string& reason) {
    transcript_.Set("result", {{"exitCode", code}, {"reason", reason}});
    transcript_.Set("peakMemoryKiB", PeakMemoryKiB());
}

int Session::Run() {
    InstallCrashCleanup(DescribeActivity);
    transcript_.Set("host", options_.mode);
    transcript_.Set("plugin", options_.pluginPath);
    transcript_.Set("root", options_.root.string());
    dialogs_ = options_.dialogs;
    if (options_.createMarker) {
        std::filesystem::create_directories(options_.root / "tavro-dev-environment");
    }
    watch_ = FileWatch(options_.root);
    if (options_.interactive) pageWatch_ = std::make_unique<PageFolderWatch>(files_.Folder());

    int code = kExitSessionFailed;
    std::string reason;
    // The whole session, DevTools commands included, ends by this point.
    deadline_ =
        Clock::now() + (options_.interactive ? std::chrono::milliseconds(std::chrono::hours(24))
                                             : std::chrono::milliseconds(static_cast<long long>(options_.timeoutSeconds * 1000)));
    try {
        ChromiumOptions chromium;
        chromium.executable = options_.chromium;
        chromium.headless = !options_.interactive;
        chromium.extraArguments.push_back("--host-resolver-rules=" + HostResolverRules(options_));
        if (options_.paletteSize) {
            chromium.windowWidth = options_.paletteSize->first;
            chromium.windowHeight = options_.paletteSize->second;
        }
        if (options_.debuggingPort) {
            // The endpoint is the simulator's: Chromium opens no port, whose
            // DevTools would let in every local user. Nobody can reach it
            // before its address is shown, after the pipe is there.
            endpoint_ = std::make_shared<DevToolsEndpoint>(
                *options_.debuggingPort, [this](const std::string& text) { devTools_->SendText(text); });
        }
        SetActivity("starting Chromium");
        devTools_ = std::make_unique<DevToolsConnection>(chromium);
        devTools_->SetDeadline(deadline_);
        page_ = std::make_unique<PageView>(*devTools_, 1640, 1000);
        if (endpoint_) {
            devTools_->SetTap([endpoint = endpoint_](const nlohmann::json& message) { return endpoint->FromBrowser(message); });
            // The token is shown once, here, and kept out of the records.
            transcript_.Set("devtools", endpoint_->PublicAddress());
            std::cout << "tavro-hostsim: devtools " << endpoint_->Address() << std::endl;
        }
        page_->Call("Page.setLifecycleEventsEnabled", {{"enabled", true}});
        page_->Call("Network.enable");
        nlohmann::json tree = page_->Call("Page.getFrameTree");
        const nlohmann::json& frame =
            tree.contains("frameTree") && tree["frameTree"].is_object() && tree["frameTree"].contains("frame")
                ? tree["frameTree"]["frame"]
                : nlohmann::json::object();
        frameId_ = TextAt(frame, "id");
        if (frameId_.empty()) throw DevToolsError("Page.getFrameTree named no main frame");
        blankLoaderId_ = TextAt(frame, "loaderId");
        machinery_ = std::make_unique<PageMachinery>(*page_, frameId_);
        machinery_->Install();
        StartServing();

        HostSetting setting{options_.pluginPath, options_.root, options_.view, this, &dialogs_, &transcript_};
        SetActivity("loading the plug-in " + options_.pluginPath);
        host_ = options_.mode == "archicad" ? MakeArchicadMode(setting) : MakeVectorworksMode(setting);
        SetActivity("opening the palette through the menu command");
        host_->OpenPalette();
        host_->CollectRecords();
        RecordFiles();
        PaletteInfo palette = host_->Palette();
        nlohmann::json paletteRecord = {{"title", palette.title}, {"width", palette.width}, {"height", palette.height}};
        if (options_.paletteSize) {
            paletteRecord["askedWidth"] = palette.width;
            paletteRecord["askedHeight"] = palette.height;
            std::tie(palette.width, palette.height) = *options_.paletteSize;
            paletteRecord["width"] = palette.width;
            paletteRecord["height"] = palette.height;
        }
        transcript_.Set("palette", paletteRecord);
        bool over = failure_.has_value();
        if (!over) {
            if (options_.interactive) {
                page_->SizeWindow(palette.width, palette.height);
            } else {
                page_->Resize(palette.width, palette.height);
            }
            if (address_.empty()) throw SessionFailure("the palette asked for no page address");
            transcript_.Set("address", address_);
            if (options_.debuggingPort) {
                // The client loads it, once its own routes and scripts are in place.
                // The browser also has its start tab; the target names the palette's.
                std::cout << "tavro-hostsim: page " << address_ << " in target " << page_->TargetId() << std::endl;
            } else {
                Navigate();
            }
            over = failure_.has_value();
        }
        // An interactive page's folder is looked at twice a second, also
        // while the page keeps the browser busy.
        Clock::time_point nextLook = Clock::now();
        while (!over) {
            ReportMissedFiles();
            if (options_.interactive && Clock::now() >= nextLook) {
                ReloadOnChanges();
                nextLook = Clock::now() + std::chrono::milliseconds(500);
            }
            const Clock::time_point until = options_.interactive ? std::min(deadline_, nextLook) : deadline_;
            std::optional<nlohmann::json> event = devTools_->NextEvent(until);
            if (!event && Clock::now() < deadline_) continue;
            if (!event) {
                failure_ = TimedOut();
                break;
            }
            over = HandleEvent(*event);
        }
        if (done_ && !failure_ && !options_.interactive) HearLateRequests();
        ReportMissedFiles();
        if (failure_) {
            reason = *failure_;
        } else if (options_.interactive && closed_) {
            // The page's last word still counts.
            code = done_ && !(*done_)["ok"].get<bool>() ? kExitPageFailed : kExitPassed;
            reason = "the Chromium window was closed";
        } else if (done_ && (*done_)["ok"].get<bool>()) {
            code = kExitPassed;
            reason = "the page ended the session with ok: true";
        } else if (done_) {
            code = kExitPageFailed;
            reason = "the page ended the session with ok: false: " + PageReason(*done_);
        }
    } catch (const BrowserGone& error) {
        // Closing its last window ends Chromium: how a person ends an
        // interactive session.
        reason = options_.interactive && !failure_ ? std::string() : failure_.value_or(error.what());
        if (reason.empty()) {
            code = done_ && !(*done_)["ok"].get<bool>() ? kExitPageFailed : kExitPassed;
            reason = "the Chromium window was closed";
        }
    } catch (const DevToolsError& error) {
        reason = PastDeadline() + error.what();
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "the plug-in threw an exception that is not a standard exception while " + std::string(gActivity);
    }
    // Outside the session's try: a failed screenshot is reported on its own
    // and never replaces the session's reason. It gets at most ten seconds,
    // and none past the deadline.
    if (options_.screenshotFile && page_ && !closed_ && !pageDead_) {
        try {
            devTools_->SetDeadline(std::min(deadline_, Clock::now() + std::chrono::seconds(10)));
            if (auto text = WriteScreenshot(); text && code == kExitPassed) {
                code = kExitCannotWrite;
                reason = *text;
            }
        } catch (const std::exception& error) {
            transcript_.Set("screenshotError", error.what());
            std::cerr << "tavro-hostsim: the screenshot failed: " << error.what() << "\n";
        }
    }
    Finish(code, reason);
    if (options_.transcriptFile) {
        if (auto error = transcript_.WriteTo(*options_.transcriptFile)) {
            const std::string text = "could not write the transcript " + options_.transcriptFile->string() + ": " + *error;
            std::cerr << "tavro-hostsim: " << text << "\n";
            if (code == kExitPassed) {
                code = kExitCannotWrite;
                reason = text;
            }
        }
    }
    // Page and browser go before the host: nothing may call the plug-in
    // while it is being unloaded.
    server_.reset();
    page_.reset();
    if (endpoint_) endpoint_->Stop();  // writes to the pipe no more
    devTools_.reset();
    endpoint_.reset();
    host_.reset();
    if (code != 0) std::cerr << "tavro-hostsim: " << options_.mode << " session failed: " << reason << "\n";
    return code;
}

}  // namespace

std::string HostResolverRules(const SessionOptions& options) {
    std::string rules = "MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1";
    std::vector<std::string> hosts = options.allowedHosts;
    if (!options.offline) {
        // The host of the production address, which the palette loads without the marker.
        std::string address = tavro::ProductionAddress();
        std::size_t start = address.find("://");
        start = start == std::string::npos ? 0 : start + 3;
        std::string host = address.substr(start, address.find_first_of(":/", start) - start);
        if (!host.empty()) hosts.insert(hosts.begin(), host);
    }
    for (const std::string& host : hosts) rules += ", EXCLUDE " + host;
    return rules;
}

int RunSession(const SessionOptions& options) {
    Session session(options);
    return session.Run();
}

}  // namespace hostsim
