#pragma once
// What a session wrote on the simulated machine: every file the plug-ins
// opened for writing (or renamed into place) through the drive seam on this
// thread since the last look, and every file a simulated host noted writing
// for them (simhost/DriveFiles.h), with size and SHA-256. A file a plug-in
// wrote off the drive is listed too, marked as such. The simulator's own
// files never pass the seam and are never listed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simhost/DriveFiles.h"

namespace simhost {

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
    std::unique_ptr<FileWriteRecorder> recorder_;
};

}  // namespace simhost
