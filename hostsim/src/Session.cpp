/*
 * Runs one simulated host session: a plug-in on one side, a Chromium page on the other, and an
 * event loop between them. Run starts the browser, installs the bridge script, loads the plug-in,
 * opens its palette and then feeds DevTools events to HandleEvent until the page reports that it
 * is done, something fails or the deadline passes. Page calls reach the plug-in through
 * HandleBridgeCall, and the plug-in reaches the page through the PalettePage overrides. Both
 * directions log to one transcript, and failure_, done_, closed_ and pageDead_ decide the exit
 * code and what still runs at the end.
 */
#include "Session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include <sys/resource.h>

#include <tavro/PageBridge.h>

#include "DevToolsConnection.h"
#include "FileWatch.h"
#include "HostMode.h"
#include "HttpPageServer.h"
#include "PageFiles.h"
#include "PageView.h"

namespace hostsim {
namespace {

// The bootstrap script spells this name out too, and HandleEvent compares incoming binding calls
// with it, so all of them must change together.
constexpr const char* kBindingName = "__tavroHostsimCall";

// Runs first in every document. It takes the DevTools binding away from the
// page's globals and keeps the machinery behind a registered symbol, so the
// page sees only the bridge objects the host defines.
constexpr const char* kBootstrapScript = R"JS((() => {
  const send = window.__tavroHostsimCall;
  delete window.__tavroHostsimCall;
  const pending = new Map();
  const pieces = [];
  let nextId = 0;
  const machinery = {
    defineFunction(fullName) {
      const parts = fullName.split('.');
      let owner = window;
      for (const part of parts.slice(0, -1)) {
        if (owner[part] === undefined || owner[part] === null) owner[part] = {};
        owner = owner[part];
      }
      owner[parts[parts.length - 1]] = function (...args) {
        send(JSON.stringify({ name: fullName, args: args.map((a) => (a === undefined ? null : a)) }));
      };
    },
    defineObject(objectName, functionNames) {
      const object = {};
      for (const name of functionNames) {
        object[name] = function (...args) {
          const id = ++nextId;
          const request = { id, object: objectName, name };
          if (args.length === 1) request.value = args[0];
          else if (args.length > 1) request.value = args;
          return new Promise((resolve, reject) => {
            pending.set(id, { resolve, reject });
            send(JSON.stringify(request));
          });
        };
      }
      window[objectName] = object;
    },
    appendPiece(piece) {
      pieces.push(piece);
    },
    runPieces() {
      const script = pieces.join('');
      pieces.length = 0;
      (0, eval)(script);
    },
    settle(id, ok, value) {
      const waiting = pending.get(id);
      pending.delete(id);
      if (waiting) (ok ? waiting.resolve(value) : waiting.reject(new Error(value)));
    },
  };
  Object.defineProperty(window, Symbol.for('tavro-hostsim'), { value: machinery });
})();)JS";

// An expression, not a value: it is pasted into scripts and looked up in whichever document runs
// them. Symbol.for returns the same registered symbol each time, so it finds the object the
// bootstrap stored.
std::string Machinery() { return "window[Symbol.for('tavro-hostsim')]"; }

// Kept at namespace scope because InstallCrashCleanup is given DescribeActivity as a plain
// function, which has no session to ask.
char gActivity[512] = "starting";
const char* DescribeActivity() { return gActivity; }
void SetActivity(const std::string& text) {
    // Longer texts are cut to 511 characters and the terminator. The fixed format keeps percent
    // signs in an address or path from being read as conversions.
    std::snprintf(gActivity, sizeof gActivity, "%s", text.c_str());
}

// Ends a session from inside Run. The handler for std::exception there catches it, so its text
// becomes the reason and the exit code stays 2.
class SessionFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

long PeakMemoryKiB() {
    // Covers this process only, not the browser's processes. Linux gives ru_maxrss in KiB, which
    // the name and the transcript key rely on.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The string at `key`, or "" when the message lacks it or it is no string:
// the browser's messages are checked, not trusted.
std::string TextAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Joins the arguments of a console call with spaces. Strings go in bare and other values as JSON,
// so the text "n" and the number 3 give n 3; an argument without a value falls back to its
// description, then its type. Bare strings matter to HandleEvent, which looks for the done prefix
// at the very start of this text.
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

// A bridge call as the bootstrap sends it; anything else is dropped.
bool IsBridgeRequest(const nlohmann::json& request) {
    // HandleBridgeCall reads name, object and id without checking their types again, so a field it
    // starts to rely on needs a check here. The id is optional because functions made by
    // defineFunction send none; those made by defineObject do.
    if (!request.is_object() || !request.contains("name") || !request["name"].is_string()) return false;
    if (request.contains("object") && !request["object"].is_string()) return false;
    if (request.contains("id") && !request["id"].is_number_integer()) return false;
    return true;
}

// Owns everything a session needs and is itself the page the host mode sees, passed as this in
// HostSetting. The overrides can be called before the first navigation, while the palette is being
// opened, so they must work when no palette page is loaded yet.
class Session final : public PalettePage {
public:
    explicit Session(const SessionOptions& options)
        : options_(options), files_(options.pageFolder), watch_(options.root) {}

    int Run();

    // --- PalettePage
    void LoadAddress(const std::string& address) override {
        transcript_.Log("loadAddress", {{"address", address}});
        address_ = address;
        // Before the first navigation the address is only stored; Run loads it once the palette's
        // size is known. Later calls load at once.
        if (navigated_) Navigate();
    }
    void RunScript(const std::string& script) override {
        transcript_.Log("script", {{"length", script.size()}, {"prefix", Transcript::Prefix(script)}});
        OnPage("running a script", [&] {
            // Evaluate returns the script's own error, which goes to PageError. A failing
            // connection throws instead and is caught in OnPage. Scripts above the piece limit are
            // collected by appendPiece, then joined and run by runPieces through an indirect eval,
            // which gives them global scope like a directly evaluated script.
            std::optional<std::string> error =
                script.size() <= PageView::kScriptPieceBytes
                    ? page_->Evaluate(script)
                    : page_->EvaluateInPieces(script, Machinery() + ".appendPiece", Machinery() + ".runPieces");
            if (error) PageError("a script the plug-in ran threw: " + *error);
        });
    }
    void DefineFunction(const std::string& fullName) override {
        transcript_.Log("defineFunction", {{"name", fullName}});
        OnPage("defining " + fullName, [&] {
            // Dumping the name as JSON yields a quoted and escaped JavaScript string. For a dotted
            // name such as a.b the bootstrap creates the object a if needed and puts the function
            // b on it.
            if (auto error = page_->Evaluate(Machinery() + ".defineFunction(" + nlohmann::json(fullName).dump() + ")")) {
                PageError("defining " + fullName + " failed: " + *error);
            }
        });
    }
    void DefineObject(const std::string& name, const std::vector<std::string>& functions) override {
        transcript_.Log("defineObject", {{"name", name}, {"functions", functions}});
        // The braces keep the constant local, so several of these scripts can run in one document
        // without declaring it twice. The test skips documents in which the bootstrap has not run.
        std::string script = "{ const machinery = " + Machinery() + "; if (machinery) machinery.defineObject(" +
                             nlohmann::json(name).dump() + ", " + nlohmann::json(functions).dump() + "); }";
        OnPage("defining " + name, [&] {
            // Registered with the browser, so the object also appears in documents loaded later.
            // DefineFunction has no such step and reaches only the document showing at the time of
            // the call.
            page_->AddScriptOnNewDocument(script);
            // A document already showing gets it too (a late registration).
            if (navigated_) page_->Evaluate(script);
        });
    }

private:
    void StartServing();
    void Navigate();
    bool HandleEvent(const nlohmann::json& event);
    bool ServeRequest(const nlohmann::json& event);
    void HandleBridgeCall(const nlohmann::json& request);
    void RecordFiles();
    void PageError(const std::string& text) {
        transcript_.Log("pageError", {{"text", text}});
        // Interactive sessions log the error and go on. Otherwise the first error becomes the
        // session's failure, and HandleEvent's closing return ends the loop.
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
    // HttpPageServer is handed a reference to this, so it must outlive server_; being declared
    // earlier, it is destroyed later.
    PageFiles files_;
    FileWatch watch_;
    Transcript transcript_;
    DialogPolicy dialogs_;
    std::unique_ptr<DevToolsConnection> devTools_;
    std::unique_ptr<PageView> page_;
    std::unique_ptr<HttpPageServer> server_;
    std::unique_ptr<HostMode> host_;
    std::string address_;
    std::string frameId_;
    // Loader of the document the browser starts with. HandleEvent uses it to tell that document's
    // load event from the palette's.
    std::string blankLoaderId_;
    bool navigated_ = false;
    bool closed_ = false;
    bool intercepting_ = false;
    // Set when a call into the page threw. OnPage then skips further calls, the loop ends and no
    // screenshot is tried.
    bool pageDead_ = false;
    Clock::time_point deadline_;
    // Why the session failed, if it did. PageError and OnPage keep an earlier reason, so the first
    // cause is not hidden by its consequences.
    std::optional<std::string> failure_;
    // The page's closing message, stored only after its ok field was found to be a boolean; Run
    // reads that field without another check.
    std::optional<nlohmann::json> done_;
};

// Picks how localhost:8080 is answered: by a server that already runs, by an HTTP server of this
// process, or by intercepting the browser's requests. Automatic serving tries the HTTP server
// first and falls back to interception when the port cannot be bound.
void Session::StartServing() {
    std::string how;
    if (options_.serving == Serving::kNone) {
        how = "none (a development server already runs on port 8080)";
    } else {
        if (options_.serving == Serving::kAuto) {
            server_ = std::make_unique<HttpPageServer>(files_);
            if (server_->Start(kDevelopmentPort)) {
                how = "an HTTP server on 127.0.0.1:8080";
            } else {
                // An empty server_ is what leads into the interception branch below, both after a
                // failed start and when interception was asked for.
                server_.reset();
            }
        }
        if (!server_) {
            // The handler goes in before interception is switched on, because a paused request
            // stays pending until something answers it.
            devTools_->SetImmediateHandler([this](const nlohmann::json& event) { return ServeRequest(event); });
            page_->InterceptRequests("http://localhost:8080/*");
            intercepting_ = true;
            how = options_.serving == Serving::kAuto ? "request interception (port 8080 is taken)"
                                                     : "request interception";
        }
    }
    transcript_.Set("pageFolder", files_.Folder().string());
    transcript_.Set("serving", how);
    if (options_.serving != Serving::kNone) {
        std::cout << "tavro-hostsim: serving " << files_.Folder().string() << " at http://localhost:8080 through "
                  << how << std::endl;
    }
}

void Session::Navigate() {
    // From here on LoadAddress loads immediately and DefineObject also runs its script in the
    // document showing.
    navigated_ = true;
    SetActivity("loading " + address_);
    std::optional<std::string> error = page_->Navigate(address_);
    if (!error) return;
    std::string reason = "the palette's page " + address_ + " did not load (" + *error + ")";
    // rfind with position 0 tests for a prefix, so addresses with a path or query after the
    // production address get the hint as well.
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
    if (auto file = files_.Find(PageFiles::PathOf(url))) {
        page_->Fulfill(requestId, 200, file->contentType, file->body);
    } else {
        page_->Fulfill(requestId, 404, "text/plain", "Not found");
    }
    return true;
}

// Called after the palette opens and after each bridge call, so the written files stand in the
// transcript right behind the step that produced them.
void Session::RecordFiles() {
    for (const WrittenFile& file : watch_.Changes()) {
        transcript_.Log("fileWritten", file.ToJson(options_.root));
        if (!file.OnDrive(options_.root)) {
            std::cerr << "tavro-hostsim: warning: " << file.path.string() << " was written outside the simulated drive\n";
        }
    }
}

// Carries one page call to the plug-in and its answer back. The order shows in the transcript: the
// call, then the host's records and written files, then the result. Only the transcript entry is
// shortened; the host gets the request whole.
void Session::HandleBridgeCall(const nlohmann::json& request) {
    nlohmann::json entry = {{"name", request.value("name", std::string())}};
    if (request.contains("object")) entry["object"] = request["object"];
    if (request.contains("args")) entry["args"] = Transcript::Shorten(request["args"]);
    if (request.contains("value")) entry["value"] = Transcript::Shorten(request["value"]);
    transcript_.Log("bridgeCall", entry);

    std::string name = request.contains("object")
                           ? request["object"].get<std::string>() + "." + request["name"].get<std::string>()
                           : request["name"].get<std::string>();
    SetActivity("the plug-in handled the page's call " + name);
    nlohmann::json answer = host_->Call(request);
    SetActivity("waiting for the page");
    host_->CollectRecords();
    RecordFiles();
    // Only calls with an id have a promise waiting in the page. For the others the answer ends
    // here.
    if (request.contains("id")) {
        const bool ok = !answer.contains("error");
        nlohmann::json value = ok ? answer.value("result", nlohmann::json()) : answer["error"];
        transcript_.Log("bridgeResult", {{"name", name}, {ok ? "result" : "error", value}});
        // For id 7 and the result {"a":1} this ends in .settle(7, true, {"a":1}), which resolves
        // that promise; an error rejects it. The JSON doubles as a JavaScript literal. Invalid
        // UTF-8 from the plug-in is replaced rather than making dump throw, and an answer without
        // a result sends null. If the page has moved on and no longer knows the id, settle does
        // nothing.
        const std::string script = Machinery() + ".settle(" + std::to_string(request["id"].get<long>()) + ", " +
                                   (ok ? "true" : "false") + ", " +
                                   value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
        OnPage("answering " + name, [&] { page_->Evaluate(script); });
    }
}

// True when the session is over.
bool Session::HandleEvent(const nlohmann::json& event) {
    // Static so that params can refer to it: both branches below are then references to living
    // objects and the event is not copied.
    static const nlohmann::json kNoParams = nlohmann::json::object();
    const std::string method = TextAt(event, "method");
    const nlohmann::json& params = event.contains("params") && event["params"].is_object() ? event["params"] : kNoParams;
    if (method == "Runtime.bindingCalled" && TextAt(params, "name") == kBindingName) {
        // Parsing without exceptions gives a discarded value for bad text, which is no object and
        // so fails IsBridgeRequest.
        nlohmann::json request = nlohmann::json::parse(TextAt(params, "payload"), nullptr, false);
        if (IsBridgeRequest(request)) {
            HandleBridgeCall(request);
        } else {
            transcript_.Log("droppedCall", {{"reason", "malformed"}});
        }
    } else if (method == "Runtime.consoleAPICalled") {
        std::string text = ConsoleText(params.contains("args") ? params["args"] : kNoParams);
        std::string level = TextAt(params, "type");
        transcript_.Log("console", {{"level", level.empty() ? "log" : level}, {"text", Transcript::Shorten(text)}});
        // Tests and parses the full text, as the shortened one in the transcript might no longer
        // be complete JSON.
        if (text.rfind(kDoneMessagePrefix, 0) == 0) {
            nlohmann::json done = nlohmann::json::parse(text.substr(std::strlen(kDoneMessagePrefix)), nullptr, false);
            if (done.is_discarded() || !done.is_object() || !done.contains("ok") || !done["ok"].is_boolean()) {
                PageError("the hostsim:done message must carry a JSON object with a boolean \"ok\": " + text);
            } else {
                done_ = done;
                transcript_.Set("done", done);
            }
            // Ends a non-interactive session for a malformed message too, with the failure
            // PageError has just set. An interactive one stays open after the page is done, until
            // its window is closed.
            return !options_.interactive;
        }
    } else if (method == "Runtime.exceptionThrown") {
        PageError("uncaught " + DescribeException(params.contains("exceptionDetails") ? params["exceptionDetails"] : kNoParams));
    } else if (method == "Page.lifecycleEvent") {
        // Embedded frames and the start document fire load events as well. Without these tests
        // PageLoaded would run for them, before or in addition to the palette's own document.
        if (TextAt(params, "name") == "load" && TextAt(params, "frameId") == frameId_ &&
            TextAt(params, "loaderId") != blankLoaderId_) {
            transcript_.Log("pageLoaded");
            SetActivity("the host defined the page's functions");
            host_->PageLoaded();
            SetActivity("waiting for the page");
        }
    } else if (method == "Page.javascriptDialogOpening") {
        transcript_.Log("pageDialog", {{"type", TextAt(params, "type")}, {"message", TextAt(params, "message")}});
        // An open alert or confirm box blocks the page's scripts, so it is accepted here and the
        // session does not stall until the deadline.
        OnPage("closing a page dialog", [&] { page_->Call("Page.handleJavaScriptDialog", {{"accept", true}}); });
    } else if (method == "Inspector.targetCrashed" || method == "Target.targetCrashed") {
        failure_ = "the page's renderer crashed";
        return true;
    } else if (method == "Target.detachedFromTarget" && TextAt(params, "sessionId") == page_->SessionId()) {
        // Closing the window is how a person ends an interactive session.
        if (!options_.interactive) failure_ = "the palette's page was closed";
        // Tells Run that the window is gone: no screenshot is taken, and an interactive session
        // without a done message ends with code 0.
        closed_ = true;
        return true;
    }
    // Picks up failures recorded deeper down, by PageError, Navigate or OnPage, while this event
    // was handled.
    return failure_.has_value() || pageDead_;
}

void Session::Finish(int code, const std::string& reason) {
    transcript_.Set("result", {{"exitCode", code}, {"reason", reason}});
    transcript_.Set("peakMemoryKiB", PeakMemoryKiB());
}

// Returns 0 when the page ended with ok: true or the user closed an interactive window, 1 when the
// page ended with ok: false, and 2 for other failures.
int Session::Run() {
    InstallCrashCleanup(DescribeActivity);
    transcript_.Set("host", options_.mode);
    transcript_.Set("plugin", options_.pluginPath);
    transcript_.Set("root", options_.root.string());
    dialogs_ = options_.dialogs;
    if (options_.createMarker) {
        std::filesystem::create_directories(options_.root / "tavro-dev-environment");
    }
    // A new baseline, taken after the marker folder and before the plug-in is loaded, so only what
    // appears from here on is reported.
    watch_ = FileWatch(options_.root);

    // Paths that set only a reason keep this code, including the exception handlers below.
    int code = 2;
    std::string reason;
    // The whole session, DevTools commands included, ends by this point.
    deadline_ =
        Clock::now() + (options_.interactive ? std::chrono::milliseconds(std::chrono::hours(24))
                                             : std::chrono::milliseconds(static_cast<long long>(options_.timeoutSeconds * 1000)));
    try {
        ChromiumOptions chromium;
        chromium.executable = options_.chromium;
        chromium.headless = !options_.interactive;
        if (options_.offline) {
            // Makes lookups of all host names except localhost fail, so the page folder stays
            // reachable while the network is not.
            chromium.extraArguments.push_back("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost");
        }
        chromium.debuggingPort = options_.debuggingPort;
        SetActivity("starting Chromium");
        devTools_ = std::make_unique<DevToolsConnection>(chromium);
        devTools_->SetDeadline(deadline_);
        page_ = std::make_unique<PageView>(*devTools_, 1640, 1000);
        if (options_.debuggingPort) {
            const std::string endpoint = devTools_->Process().DevToolsEndpoint(deadline_);
            transcript_.Set("devtools", endpoint);
            std::cout << "tavro-hostsim: devtools " << endpoint << std::endl;
        }
        // The binding and the bootstrap have to be in place before the palette's page loads: the
        // bootstrap takes the binding from the window at the start of each document, and the
        // plug-in's objects build on what it leaves.
        page_->AddBinding(kBindingName);
        page_->AddScriptOnNewDocument(kBootstrapScript);
        page_->Call("Page.setLifecycleEventsEnabled", {{"enabled", true}});
        nlohmann::json tree = page_->Call("Page.getFrameTree");
        const nlohmann::json& frame =
            tree.contains("frameTree") && tree["frameTree"].is_object() && tree["frameTree"].contains("frame")
                ? tree["frameTree"]["frame"]
                : nlohmann::json::object();
        frameId_ = TextAt(frame, "id");
        if (frameId_.empty()) throw DevToolsError("Page.getFrameTree named no main frame");
        blankLoaderId_ = TextAt(frame, "loaderId");
        StartServing();

        HostSetting setting{options_.pluginPath, options_.root, options_.view, this, &dialogs_, &transcript_};
        SetActivity("loading the plug-in " + options_.pluginPath);
        // Comes after page_ and the serving are set up, because the plug-in can call the overrides
        // as soon as it is loaded. Any mode other than archicad runs as Vectorworks.
        host_ = options_.mode == "archicad" ? MakeArchicadMode(setting) : MakeVectorworksMode(setting);
        SetActivity("opening the palette through the menu command");
        host_->OpenPalette();
        host_->CollectRecords();
        RecordFiles();
        PaletteInfo palette = host_->Palette();
        transcript_.Set("palette", {{"title", palette.title}, {"width", palette.width}, {"height", palette.height}});
        // A failure while the palette was opening skips both the page load and the event loop.
        bool over = failure_.has_value();
        if (!over) {
            // Resized before the load, so the page's first layout already has the palette's size.
            page_->Resize(palette.width, palette.height);
            if (address_.empty()) throw SessionFailure("the palette asked for no page address");
            transcript_.Set("address", address_);
            // With a debugging port navigated_ stays false, so LoadAddress keeps storing addresses
            // and DefineObject only registers for new documents.
            if (options_.debuggingPort) {
                // The client loads it, once its own routes and scripts are in place.
                // The browser also has its start tab; the target names the palette's.
                std::cout << "tavro-hostsim: page " << address_ << " in target " << page_->TargetId() << std::endl;
            } else {
                Navigate();
            }
            over = failure_.has_value();
        }
        while (!over) {
            std::optional<nlohmann::json> event = devTools_->NextEvent(deadline_);
            // No event by the deadline means the page never finished. This also ends interactive
            // sessions, after 24 hours.
            if (!event) {
                failure_ = TimedOut();
                break;
            }
            over = HandleEvent(*event);
        }
        // A failure outranks the page's own verdict: even with ok: true stored, a recorded failure
        // leaves the code at 2.
        if (failure_) {
            reason = *failure_;
        } else if (done_ && (*done_)["ok"].get<bool>()) {
            code = 0;
            reason = "the page ended the session with ok: true";
        } else if (options_.interactive && closed_ && !done_) {
            code = 0;
            reason = "the Chromium window was closed";
        } else if (done_) {
            code = 1;
            reason = "the page ended the session with ok: false";
            if (done_->contains("error")) reason += " (" + Transcript::Prefix((*done_)["error"].dump()) + ")";
        }
    } catch (const BrowserGone& error) {
        // An interactive user may close the whole browser after the page is done. The reason is
        // left empty as a signal for that case, and the stored ok then gives 0 or 1; in other
        // cases the error text stays with code 2.
        reason = options_.interactive && done_ ? std::string() : error.what();
        if (reason.empty()) {
            code = (*done_)["ok"].get<bool>() ? 0 : 1;
            reason = "the Chromium window was closed";
        }
    } catch (const DevToolsError& error) {
        // If the time had run out, the timeout is named first and the failed command after it.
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
            std::vector<unsigned char> png = page_->Screenshot();
            std::FILE* file = std::fopen(options_.screenshotFile->c_str(), "wb");
            if (file == nullptr || std::fwrite(png.data(), 1, png.size(), file) != png.size()) {
                std::cerr << "tavro-hostsim: could not write the screenshot " << *options_.screenshotFile << "\n";
            }
            if (file != nullptr) std::fclose(file);
        } catch (const std::exception& error) {
            transcript_.Set("screenshotError", error.what());
            std::cerr << "tavro-hostsim: the screenshot failed: " << error.what() << "\n";
        }
    }
    Finish(code, reason);
    if (options_.transcriptFile && !transcript_.WriteTo(*options_.transcriptFile)) {
        std::cerr << "tavro-hostsim: could not write the transcript " << *options_.transcriptFile << "\n";
        // A session that passed still returns 2 when its transcript cannot be written; a code of 1
        // or 2 is kept.
        if (code == 0) code = 2;
    }
    // Page and browser go before the host: nothing may call the plug-in
    // while it is being unloaded.
    server_.reset();
    // page_ was built on the connection in devTools_, so it has to go first.
    page_.reset();
    devTools_.reset();
    host_.reset();
    if (code != 0) std::cerr << "tavro-hostsim: " << options_.mode << " session failed: " << reason << "\n";
    return code;
}

}  // namespace

int RunSession(const SessionOptions& options) {
    Session session(options);
    return session.Run();
}

}  // namespace hostsim
