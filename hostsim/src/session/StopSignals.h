#pragma once
// SIGINT, SIGTERM and SIGHUP end a running session in order: the first one
// asks, and the session stops waiting, writes its screenshot and transcript
// and then ends by that signal; a second one ends the simulator at once, as
// InstallCrashCleanup does (Chromium stopped, its profile removed).

namespace hostsim {

// Installs the asking handler over the one installed before (call it after
// InstallCrashCleanup, which then handles a second signal).
void CatchStopSignals();

// The signal that asked the session to end; 0 while none did.
int StopSignal();

// "Terminated" for SIGTERM, as the shell names it.
const char* StopSignalName(int signal);

// Ends the process by the signal that asked, with the handler before ours:
// the parent sees the signal in the exit status, as without the request.
[[noreturn]] void EndByStopSignal();

}  // namespace hostsim
