#pragma once
// What the session wrote on the simulated machine: every file this thread
// opened for writing (or renamed into place) since the last look, as the
// simulated machine's C library saw it (simhost/DriveFiles.h), with size and
// SHA-256. A file off the drive is listed too, marked as such.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simhost/DriveFiles.h"

namespace hostsim {

std::string Sha256Hex(const std::filesystem::path& file);

struct WrittenFile {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::string sha256;

    bool OnDrive(const std::filesystem::path& root) const;
    // {"path": "C:/...", "native", "size", "sha256"}; off the drive the
    // native path and "outsideDrive": true.
    nlohmann::json ToJson(const std::filesystem::path& root) const;
};

class FileWatch {
public:
    // Watches the files the calling thread writes from now on.
    explicit FileWatch(std::filesystem::path root);

    // Files written since the previous call (or construction) that are still
    // there, each once, in the order of their last write.
    std::vector<WrittenFile> Changes();

private:
    std::filesystem::path root_;
    std::unique_ptr<simhost::FileWriteRecorder> recorder_;
};

}  // namespace hostsim
