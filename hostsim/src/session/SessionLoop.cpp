// The session loop: the page's events one at a time, on this thread, until
// the page is done, the session's time is up or the window was closed; an
// interactive page's folder looked at between them.

#include "session/RunningSession.h"
#include "session/StopSignals.h"

#include <algorithm>
#include <iostream>

namespace hostsim {

std::string Session::TimedOut() const {
    return "no \"hostsim:done\" message from the page within " +
           std::to_string(static_cast<long>(options_.timeoutSeconds)) + " seconds";
}

// Runs until the page is done, the time is up, the window closed or the
// page is gone; failure_, done_ and closed_ tell which.
void Session::Loop() {
    bool over = failure_.has_value();
    // An interactive page's folder is looked at twice a second, also
    // while the page keeps the browser busy.
    Clock::time_point nextLook = Clock::now();
    while (!over) {
        if ((stoppedBy_ = StopSignal()) != 0) break;
        ReportMissedFiles();
        if (options_.interactive && Clock::now() >= nextLook) {
            ReloadOnChanges();
            nextLook = Clock::now() + std::chrono::milliseconds(500);
        }
        // A stop signal is looked for between waits of a fifth of a second.
        const Clock::time_point until =
            std::min({deadline_, Clock::now() + std::chrono::milliseconds(200),
                      options_.interactive ? nextLook : Clock::time_point::max()});
        std::optional<nlohmann::json> event = devTools_->NextEvent(until);
        if (options_.interactive) ScreenshotWhenSettled(!event);
        if (!event && Clock::now() < deadline_) continue;
        if (!event) {
            failure_ = TimedOut();
            break;
        }
        over = HandleEvent(*event);
    }
    if (done_ && !failure_ && !stoppedBy_ && !options_.interactive) HearLateRequests();
    ReportMissedFiles();
}

// The browser tells of the page's requests on another path than of its
// console: a failure the page saw before it ended may still be on its way.
// The page's requests are listened to until the renderer has told all it
// had and none is in flight, or else until they have been quiet a while.
void Session::HearLateRequests() {
    const Clock::time_point last = std::min(deadline_, Clock::now() + std::chrono::seconds(2));
    // The renderer answers a command only after the events it had queued
    // before it: once nothing is in flight after that, nothing is late.
    bool heardAll = false;
    devTools_->SetDeadline(last);
    try {
        page_->Call("Runtime.getHeapUsage");
        heardAll = true;
    } catch (const DevToolsError&) {
    }
    devTools_->SetDeadline(deadline_);
    Clock::time_point quiet = Clock::now() + std::chrono::milliseconds(300);
    for (;;) {
        const bool waitMore = !heardAll || requests_.InFlight();
        std::optional<nlohmann::json> event = devTools_->NextEvent(waitMore ? std::min(quiet, last) : Clock::now());
        if (!event) break;
        const std::string method = TextAt(*event, "method");
        if (method.rfind("Network.", 0) != 0 || !event->contains("params") || !(*event)["params"].is_object()) continue;
        HandleNetworkEvent(method, (*event)["params"]);
        quiet = Clock::now() + std::chrono::milliseconds(300);
    }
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

void Session::ScreenshotWhenSettled(bool quiet) {
    if (!screenshotBy_ || (!quiet && Clock::now() < *screenshotBy_) || pageDead_ || closed_) return;
    screenshotBy_.reset();
    try {
        WriteScreenshot();
    } catch (const DevToolsError& error) {
        transcript_.Set("screenshotError", error.what());
    }
}

void Session::ReloadOnChanges() {
    std::optional<std::filesystem::path> changed = pageWatch_ ? pageWatch_->Changed() : std::nullopt;
    if (!changed || pageDead_) return;
    transcript_.Log("pageReload", {{"changed", changed->string()}});
    std::cout << "tavro-hostsim: " << changed->string() << " changed; reloading the page" << std::endl;
    OnPage("reloading the page", [&] { page_->Call("Page.reload", {{"ignoreCache", true}}); });
}

}  // namespace hostsim
