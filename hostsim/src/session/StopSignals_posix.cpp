/*
 * Turns the first stop signal into a flag for the session to poll and hands a second one to the
 * handler that was installed before. CatchStopSignals has to run first, since it saves in gBefore
 * what the handler later restores. EndByStopSignal reads the same flag to end the process.
 */
#include "session/StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace hostsim {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> gStop{0};
// Entry i belongs to kStopSignals[i]; RestoreBefore relies on that order.
struct sigaction gBefore[sizeof kStopSignals / sizeof kStopSignals[0]];

void WriteStderr(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void RestoreBefore(int signal) {
    for (std::size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
        if (kStopSignals[i] == signal) sigaction(signal, &gBefore[i], nullptr);
    }
}

// Only async-signal-safe calls: the session's loop sees the flag.
extern "C" void OnStopSignal(int signal) {
    int none = 0;
    // Succeeds only while the flag is 0 and it is never cleared, so SIGINT followed by SIGTERM
    // keeps SIGINT and counts as the second signal.
    if (gStop.compare_exchange_strong(none, signal)) {
        WriteStderr("tavro-hostsim: ended by a signal (");
        WriteStderr(StopSignalName(signal));
        WriteStderr("); writing the screenshot and the transcript first (once more to end at once)\n");
        return;
    }
    // Pending until this handler returns, then handled the way it was before.
    RestoreBefore(signal);
    raise(signal);
}

}  // namespace

void CatchStopSignals() {
    struct sigaction handler {};
    handler.sa_handler = OnStopSignal;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
        sigaction(kStopSignals[i], &handler, &gBefore[i]);
    }
}

int StopSignal() { return gStop.load(); }

const char* StopSignalName(int signal) {
    switch (signal) {
        case SIGINT: return "Interrupt";
        case SIGTERM: return "Terminated";
        case SIGHUP: return "Hangup";
        default: return "signal";
    }
}

void EndByStopSignal() {
    const int signal = gStop.load();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
    // Reached only if raise returned, for example with the signal blocked; SIGTERM (15) then exits
    // with 143.
    std::_Exit(128 + signal);
}

}  // namespace hostsim
