// Starting a session (the browser, the palette's page with the simulator's
// machinery, serving, the host with the real plug-in and its palette) and
// stopping it in order; the jobs in between are in the files named in
// RunningSession.h.

#include "session/RunningSession.h"
#include "session/StopSignals.h"

#include <cstdio>
#include <iostream>

#include <tavro/PageBridge.h>

namespace hostsim {
namespace {

char gActivity[512] = "starting";

}  // namespace

const char* DescribeActivity() { return gActivity; }
void SetActivity(const std::string& text) {
    std::snprintf(gActivity, sizeof gActivity, "%s", text.c_str());
}

void Session::Start() {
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
        // DevTools would let in every local user. Nobody can reach it before
        // its address is shown, after the pipe is there.
        endpoint_ = std::make_shared<DevToolsEndpoint>(
            *options_.debuggingPort, [this](const std::string& text) { devTools_->SendText(text); });
    }
    SetActivity("starting Chromium");
    if (seams_.browser) {
        devTools_ = std::make_unique<DevToolsConnection>(seams_.browser(chromium));
    } else {
        devTools_ = std::make_unique<DevToolsConnection>(std::make_unique<ChromiumProcess>(chromium));
    }
    devTools_->SetDeadline(deadline_);
    if (seams_.commandTimeout) devTools_->SetCommandTimeout(*seams_.commandTimeout);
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
    // From here on the machinery follows the page's documents as the
    // browser reports them, the events that came before included.
    devTools_->SetObserver([this](const nlohmann::json& event) { machinery_->Observe(event); });
    machinery_->Install();
    StartServing();
}

PaletteInfo Session::OpenPalette() {
    HostSetting setting{options_.pluginPath, options_.root, options_.view, this, &dialogs_, &transcript_,
                        liveDialogs_.get()};
    SetActivity("loading the plug-in " + options_.pluginPath);
    host_ = seams_.host                   ? seams_.host(setting)
            : options_.mode == "archicad" ? MakeArchicadMode(setting)
                                          : MakeVectorworksMode(setting);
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
    return palette;
}

int Session::Run() {
    InstallCrashCleanup(DescribeActivity);
    CatchStopSignals();
    transcript_.Set("host", options_.mode);
    transcript_.Set("plugin", options_.pluginPath);
    transcript_.Set("root", options_.root.string());
    dialogs_ = options_.dialogs;
    if (options_.recordsFd >= 0) {
        records_ = std::make_unique<RecordStream>(options_.recordsFd);
        transcript_.StreamTo(records_.get());
    }
    if (options_.dialogInFd >= 0 && options_.dialogOutFd >= 0) {
        liveDialogs_ = std::make_unique<LiveDialogs>(
            options_.dialogInFd, options_.dialogOutFd,
            std::chrono::milliseconds(static_cast<long long>(options_.dialogTimeoutSeconds * 1000)));
    }
    if (options_.createMarker) {
        std::filesystem::create_directories(options_.root / "tavro-dev-environment");
    }
    watch_ = simhost::FileWatch(options_.root);
    if (options_.interactive) pageWatch_ = std::make_unique<PageFolderWatch>(files_.Folder());

    int code = kExitSessionFailed;
    std::string reason;
    // The whole session ends by this point; each DevTools command has its
    // own time within it, also when the session has a day.
    deadline_ =
        Clock::now() + (options_.interactive ? std::chrono::milliseconds(std::chrono::hours(24))
                                             : std::chrono::milliseconds(static_cast<long long>(options_.timeoutSeconds * 1000)));
    try {
        Start();
        const PaletteInfo palette = OpenPalette();
        if (!failure_) {
            if (options_.interactive) {
                page_->SizeWindow(palette.width, palette.height);
            } else {
                page_->Resize(palette.width, palette.height);
            }
            if (address_.empty()) throw SessionFailure("the palette asked for no page address");
            transcript_.Set("address", address_);
            if (options_.debuggingPort) {
                // The client loads it, once its own routes and scripts are in place.
                // The palette's tab is the browser's only one; the target names it.
                std::cout << "tavro-hostsim: page " << address_ << " in target " << page_->TargetId() << std::endl;
            } else {
                Navigate();
            }
        }
        Loop();
        std::tie(code, reason) = Result();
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
    WriteOutputs(code, reason);
    // Page and browser go before the host: nothing may call the plug-in
    // while it is being unloaded. The browser goes before the page server,
    // whose stop waits for the browser's open connections to end.
    page_.reset();
    if (endpoint_) endpoint_->Stop();  // writes to the pipe no more
    devTools_.reset();
    endpoint_.reset();
    server_.reset();
    host_.reset();
    if (code != 0) std::cerr << "tavro-hostsim: " << options_.mode << " session failed: " << reason << "\n";
    return code;
}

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

int RunSession(const SessionOptions& options) { return RunSession(options, SessionSeams{}); }

int RunSession(const SessionOptions& options, const SessionSeams& seams) {
    Session session(options, seams);
    return session.Run();
}

}  // namespace hostsim
