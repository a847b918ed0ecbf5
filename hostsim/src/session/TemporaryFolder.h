#pragma once
// A temporary folder of the simulator's (the simulated drive without
// --root) that is removed however the simulator ends: by returning, by
// Ctrl-C or another signal, or killed outright. A small forked helper holds
// one end of a pipe; when the pipe closes without the simulator having said
// that the folder is dealt with, the helper removes it.

#include <filesystem>

#include <sys/types.h>

namespace hostsim {

class TemporaryFolder {
public:
    TemporaryFolder() = default;
    // Removes the folder now, unless Keep() was called.
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Looks after this existing folder from now on. Call it before the
    // process has threads: the helper is forked.
    void Hold(std::filesystem::path folder);
    // The folder stays, also if the simulator ends by a signal.
    void Keep() { keep_ = true; }

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    bool keep_ = false;
    pid_t helper_ = -1;
    int pipe_ = -1;
};

}  // namespace hostsim
