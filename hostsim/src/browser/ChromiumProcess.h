#pragma once
// One Chromium browser process driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe): Chromium reads NUL-terminated JSON commands on
// its descriptor 3 and writes NUL-terminated JSON messages on descriptor 4.
// Chromium opens no network port: a test framework's DevTools endpoint is the
// simulator's own (DevToolsEndpoint). The process, its helpers and its fresh
// profile folder are removed when the object goes, and also when the simulator is
// ended by a signal or crashes (see InstallCrashCleanup): a small forked
// reaper per browser removes the profile once the simulator is gone without
// having removed it itself.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct ChromiumOptions {
    std::string executable;      // found on PATH when empty
    bool headless = true;
    int windowWidth = 1640;
    int windowHeight = 1000;
    std::vector<std::string> extraArguments;
};

class ChromiumProcess {
public:
    // Starts the browser; throws std::runtime_error with a readable reason.
    explicit ChromiumProcess(const ChromiumOptions& options);
    ~ChromiumProcess();
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;

    // Writes one message and its NUL terminator; false when the pipe is gone.
    bool Send(const std::string& message);
    // Blocks until one whole message arrived; nothing at end of stream.
    std::optional<std::string> Receive();

    // Ends the browser (politely, then by force) and removes its profile.
    void Stop();

    int Pid() const { return pid_; }
    const std::filesystem::path& ProfileFolder() const { return profile_; }

    // The executable that would be started: the option, TAVRO_CHROMIUM, or
    // "chromium"/"chromium-browser" on PATH; empty when none is found.
    static std::string FindExecutable(const std::string& preferred);
    // The command-line flags for a sandboxed headless machine.
    static std::vector<std::string> Flags(const ChromiumOptions& options,
                                          const std::filesystem::path& profile);

private:
    // Tells the reaper the profile is gone already, and waits for it.
    void StopReaper();

    int pid_ = -1;
    int reaper_ = -1;      // removes the profile if we end abnormally
    int reaperPipe_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    std::filesystem::path profile_;
    std::string buffer_;
};

// Installs handlers for SIGINT, SIGTERM, SIGHUP and the crash signals that
// kill every live browser and let its reaper remove its profile before the
// simulator ends.
// `describe` is called (from the handler) to name what was running.
void InstallCrashCleanup(const char* (*describe)());

}  // namespace hostsim
