#pragma once
// One running session, the class behind RunSession. Its jobs lie in files
// of their own:
//   Session.cpp       starting the browser, the page and the host, and
//                     stopping them in order
//   SessionLoop.cpp   the loop that waits for the page's events until the
//                     page is done, the time is up or the window closed
//   PageEvents.cpp    what each event of the page means for the session
//   BridgeRouting.cpp the plug-in's side of the page (scripts, functions,
//                     objects) and the page's calls into the plug-in
//   PageServing.cpp   loading the palette's page, serving its folder, and
//                     the requests it made that failed
//   SessionEnd.cpp    the session's result, its screenshot and transcript
// The page's life itself (its documents, and what a call into one that is
// gone becomes) belongs to PageMachinery.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/ChromiumProcess.h"
#include "browser/DevToolsConnection.h"
#include "browser/DevToolsEndpoint.h"
#include "hosts/HostMode.h"
#include "page/HostScript.h"
#include "page/PageMachinery.h"
#include "page/PageView.h"
#include "page/ScriptShelf.h"
#include "simhost/FileWatch.h"
#include "serving/HttpPageServer.h"
#include "serving/PageFiles.h"
#include "serving/PageFolderWatch.h"
#include "serving/PageRequests.h"
#include "session/BridgeRecording.h"
#include "session/Session.h"
#include "session/Transcript.h"

namespace hostsim {

// What the simulator does right now, for a message when it is ended by a
// signal or crashes (read from the signal handler).
void SetActivity(const std::string& text);
const char* DescribeActivity();

class SessionFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Session final : public PalettePage {
public:
    Session(const SessionOptions& options, const SessionSeams& seams)
        : options_(options),
          seams_(seams),
          files_(options.pageFolder, options.startFile, options.serveDotfiles),
          watch_(options.root),
          requests_(options.serving == Serving::kNone ? std::string() : kDevelopmentAddress) {
        if (options.bridgeRecordingFile) recording_.emplace(options.mode);
    }

    int Run();

    // --- PalettePage (BridgeRouting.cpp)
    void LoadAddress(const std::string& address) override;
    void RunScript(HostScript script) override;
    void DefineFunction(const std::string& fullName) override;
    void DefineObject(const std::string& name, const std::vector<std::string>& functions) override;

private:
    // Session.cpp
    void Start();
    PaletteInfo OpenPalette();

    // SessionLoop.cpp
    void Loop();
    void ReloadOnChanges();
    void HearLateRequests();
    bool WindowClosedSoon();
    // Interactive: the picture of the page once its bridge is in place and
    // the page had its turn to show it (the window may be closed any time).
    void ScreenshotWhenSettled(bool quiet);
    std::string TimedOut() const;
    // Names the timeout first when a command failed because the session's
    // time ran out.
    std::string PastDeadline() const { return Clock::now() >= deadline_ ? TimedOut() + "; " : std::string(); }

    // PageEvents.cpp: true when the session is over.
    bool HandleEvent(const nlohmann::json& event);
    void PageError(const std::string& text);

    // BridgeRouting.cpp
    void HandleBridgeCall(const nlohmann::json& call, long document);
    void RecordFiles();
    // Runs a call into the page for the plug-in. A real host's script runner
    // never throws, so a failure of the simulator or browser is recorded as
    // the session's failure instead of reaching the plug-in; the page counts
    // as gone and later calls are skipped. A call that finds the document
    // it was meant for gone (the page navigated) is recorded, and the
    // session goes on with the next document.
    template <typename Action>
    void OnPage(const std::string& what, Action action) {
        if (pageDead_) return;
        try {
            action();
        } catch (const DocumentGone& gone) {
            transcript_.Log("undelivered", {{"while", what}, {"reason", gone.what()}});
        } catch (const std::exception& error) {
            pageDead_ = true;
            transcript_.Log("simulatorError", {{"while", what}, {"text", error.what()}});
            if (!failure_) failure_ = PastDeadline() + "the simulator lost the page while " + what + ": " + error.what();
        }
    }

    // PageServing.cpp
    void StartServing();
    void Navigate();
    bool ServeRequest(const nlohmann::json& event);
    bool HandleNetworkEvent(const std::string& method, const nlohmann::json& params);
    void RequestFailed(const std::string& address, const std::string& why);
    void ReportMissedFiles();

    // SessionEnd.cpp
    // The exit code and its reason, from how the loop ended.
    std::pair<int, std::string> Result() const;
    // Writes --screenshot; why it failed, or nothing.
    std::optional<std::string> WriteScreenshot();
    // The screenshot (at the end) and the transcript; may turn a pass into
    // kExitCannotWrite.
    void WriteOutputs(int& code, std::string& reason);
    void Finish(int code, const std::string& reason);

    SessionOptions options_;
    SessionSeams seams_;
    PageFiles files_;
    simhost::FileWatch watch_;
    std::unique_ptr<PageFolderWatch> pageWatch_;  // reloads an interactive page when its files change
    PageRequests requests_;
    std::vector<HttpPageServer::Refused> missed_;  // what interception refused, not yet reported
    std::unique_ptr<RecordStream> records_;  // before the transcript that writes to it
    Transcript transcript_;
    std::optional<BridgeRecording> recording_;  // with --record-bridge
    DialogPolicy dialogs_;
    std::unique_ptr<LiveDialogs> liveDialogs_;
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
    bool refusalTold_ = false;       // a refused dialog answer was printed
    int stoppedBy_ = 0;              // the signal that asked the session to end
    // Interactive: the screenshot due once the new document's bridge is in
    // place, when the page goes quiet or at this time at the latest.
    std::optional<Clock::time_point> screenshotBy_;
    Clock::time_point deadline_;
    std::optional<std::string> failure_;
    std::optional<nlohmann::json> done_;
};

}  // namespace hostsim
