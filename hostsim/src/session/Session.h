#pragma once
// One simulator run: Chromium with one page for the palette, the page folder
// served at the development address, the host mode with the real plug-in,
// and the loop that hands every bridge call to the plug-in on this thread,
// one at a time, until the page writes its "hostsim:done" message.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/DialogPolicy.h"
#include "serving/HttpPageServer.h"
#include "hosts/SimulatedDrawing.h"

namespace hostsim {

class DevToolsTransport;
class HostMode;
struct ChromiumOptions;
struct HostSetting;

enum class Serving {
    kAuto,       // HTTP on 127.0.0.1:8080, interception when the port is taken
    kIntercept,  // always through request interception
    kNone,       // someone else serves the development address
};

struct SessionOptions {
    std::string mode;                    // "vectorworks" or "archicad"
    std::string pluginPath;
    std::filesystem::path root;
    bool createMarker = true;
    std::filesystem::path pageFolder;
    std::string startFile = "index.html";  // what the development address answers
    bool serveDotfiles = false;             // .env, .git/ and the like are refused without it
    Serving serving = Serving::kAuto;
    std::optional<std::filesystem::path> dialogsFile;
    DialogPolicy dialogs;                // read from dialogsFile before the session
    std::optional<std::filesystem::path> transcriptFile;
    std::optional<std::filesystem::path> screenshotFile;
    // Live lines to a test (session/LiveChannel.h): descriptors opened
    // before the session, -1 for none.
    int recordsFd = -1;
    int dialogInFd = -1;
    int dialogOutFd = -1;
    double dialogTimeoutSeconds = 10;
    // --record-bridge: every call with the whole scripts the plug-in ran for it.
    std::optional<std::filesystem::path> bridgeRecordingFile;
    double timeoutSeconds = 60;
    bool interactive = false;
    bool console = false;                // print the page's console lines as they come
    bool offline = false;                // the page reaches no host but localhost
    std::vector<std::string> allowedHosts;  // more hosts the page may reach
    std::optional<std::pair<int, int>> paletteSize;  // instead of the one the plug-in asks
    // A DevTools port on 127.0.0.1 for a test framework (0: any free one);
    // the client then loads the palette's page itself.
    std::optional<int> debuggingPort;
    std::string chromium;
    DrawingSetting view;
};

inline constexpr const char* kDoneMessagePrefix = "hostsim:done ";

// The process exit codes.
inline constexpr int kExitPassed = 0;         // the page ended with "ok": true
inline constexpr int kExitPageFailed = 1;     // the page ended with "ok": false
inline constexpr int kExitSessionFailed = 2;  // page error, timeout, browser or plug-in failure
inline constexpr int kExitUsage = 64;         // bad arguments or input files
inline constexpr int kExitCannotWrite = 73;   // the transcript, screenshot or bridge recording cannot be written

// The host resolver rules Chromium gets: only the page's own hosts resolve.
std::string HostResolverRules(const SessionOptions& options);

// What a session runs against: Chromium and the real plug-in unless told
// otherwise (the fast tests drive a scripted browser and host).
struct SessionSeams {
    std::function<std::unique_ptr<DevToolsTransport>(const ChromiumOptions&)> browser;
    std::function<std::unique_ptr<HostMode>(const HostSetting&)> host;
    std::optional<std::chrono::milliseconds> commandTimeout;  // DevToolsConnection::kCommandTimeout
};

// Runs the session; the process exit code (above). Failures are explained
// on standard error.
int RunSession(const SessionOptions& options);
int RunSession(const SessionOptions& options, const SessionSeams& seams);

}  // namespace hostsim
