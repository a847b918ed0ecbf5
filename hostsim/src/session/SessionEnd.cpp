// The session's end: its exit code and reason from how the loop ended, the
// screenshot, and the transcript with the result.

#include "session/RunningSession.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <iostream>

#include <sys/resource.h>

#include "session/OutputFiles.h"
#include "session/StopSignals.h"

namespace hostsim {
namespace {

// The simulator's own high-water mark: VmHWM, of this program's memory only.
// getrusage's maxrss also keeps what the process held before its exec, so a
// large parent (a benchmark holding its scripts) would count as ours.
long PeakMemoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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

}  // namespace

std::pair<int, std::string> Session::Result() const {
    if (stoppedBy_) return {128 + stoppedBy_, std::string("ended by a signal (") + StopSignalName(stoppedBy_) + ")"};
    if (failure_) return {kExitSessionFailed, *failure_};
    if (dialogs_.Refusal() && !options_.interactive) return {kExitUsage, *dialogs_.Refusal()};
    if (options_.interactive && closed_) {
        // The page's last word still counts.
        return {done_ && !(*done_)["ok"].get<bool>() ? kExitPageFailed : kExitPassed, "the Chromium window was closed"};
    }
    if (done_ && (*done_)["ok"].get<bool>()) return {kExitPassed, "the page ended the session with ok: true"};
    if (done_) return {kExitPageFailed, "the page ended the session with ok: false: " + PageReason(*done_)};
    return {kExitSessionFailed, std::string()};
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

void Session::WriteOutputs(int& code, std::string& reason) {
    // Outside the session's try: a failed screenshot is reported on its own
    // and never replaces the session's reason. It gets ten seconds of its
    // own, also past the deadline: a session that timed out or was ended by
    // a signal is the one whose picture is wanted most.
    if (options_.screenshotFile && page_ && !closed_ && !pageDead_) {
        try {
            devTools_->SetDeadline(Clock::now() + std::chrono::seconds(10));
            if (auto text = WriteScreenshot(); text && code == kExitPassed) {
                code = kExitCannotWrite;
                reason = *text;
            }
        } catch (const std::exception& error) {
            transcript_.Set("screenshotError", error.what());
            std::cerr << "tavro-hostsim: the screenshot failed: " << error.what() << "\n";
        }
    }
    // Before the transcript, which then says when it failed.
    if (recording_) {
        if (auto error = recording_->WriteTo(*options_.bridgeRecordingFile)) {
            const std::string text =
                "could not write the bridge recording " + options_.bridgeRecordingFile->string() + ": " + *error;
            std::cerr << "tavro-hostsim: " << text << "\n";
            if (code == kExitPassed) {
                code = kExitCannotWrite;
                reason = text;
            }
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
}
void Session::Finish(int code, const std::string& reason) {
    transcript_.Set("result", {{"exitCode", code}, {"reason", reason}});
    transcript_.Set("peakMemoryKiB", PeakMemoryKiB());
}

}  // namespace hostsim
