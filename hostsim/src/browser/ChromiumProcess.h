#pragma once
// One Chromium browser process driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe): Chromium reads NUL-terminated JSON commands on
// its descriptor 3 and writes NUL-terminated JSON messages on descriptor 4.
// Chromium opens no network port: a test framework's DevTools endpoint is the
// simulator's own (DevToolsEndpoint). The process, its helpers and its fresh
// profile folder are removed when the object goes, and also when the simulator is
// ended by a signal or crashes (see InstallCrashCleanup): a small forked
// reaper per browser removes the profile once the simulator is gone without
// having removed it itself. The profile folder is short, below the caller's
// $TMPDIR or else /tmp, and also holds Chromium's $HOME, $TMPDIR and error
// output: Chromium leaves nothing elsewhere.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "browser/DevToolsTransport.h"
#include "browser/MessageFrames.h"

namespace hostsim {

struct ChromiumOptions {
    std::string executable;      // found on PATH when empty
    bool headless = true;
    int windowWidth = 1640;
    int windowHeight = 1000;
    std::vector<std::string> extraArguments;
};

class ChromiumProcess final : public DevToolsTransport {
public:
    // Starts the browser; throws std::runtime_error with a readable reason.
    explicit ChromiumProcess(const ChromiumOptions& options);
    ~ChromiumProcess() override;
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;

    // --- DevToolsTransport
    // Writes one message and its NUL terminator; false when the pipe is gone.
    bool Send(const std::string& message) override;
    // Blocks until one whole message arrived; nothing at end of stream.
    std::optional<std::string> Receive() override;
    void Close() override { Stop(); }

    // Ends the browser (politely, then by force) and removes its profile.
    void Stop();

    // The last lines Chromium wrote to its error output (at most eight),
    // while it runs or until Stop; empty when it wrote none or when
    // TAVRO_HOSTSIM_CHROMIUM_LOG hands its output to the simulator's.
    std::string LastErrorLines() const override;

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
    bool WriteAll(const char* data, std::size_t length);

    int pid_ = -1;
    int reaper_ = -1;      // removes the profile if we end abnormally
    int reaperPipe_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    std::filesystem::path profile_;
    MessageFrames frames_;
};

// Installs handlers for SIGINT, SIGTERM, SIGHUP and the crash signals that
// kill every live browser and let its reaper remove its profile before the
// simulator ends.
// `describe` is called (from the handler) to name what was running.
void InstallCrashCleanup(const char* (*describe)());

}  // namespace hostsim
