#pragma once
// The simulated machine's C library. The hosts hand the plug-ins Windows-form
// paths ("C:\Users\...") and the plug-ins open them with their own C library,
// as they do on Windows. On POSIX, while a drive is installed, every file call
// of this process that names "C:\..." or "C:/..." (fopen, open, stat, mkdir,
// rename, remove and the rest of MappedCalls()) reaches the place under the
// drive's root instead; other paths are untouched. On Windows C: is real and
// nothing is mapped.
//
// Written files: while a thread records, each file it opens for writing or
// renames into place is noted with the text it was named by and where it went.

#include <filesystem>
#include <string>
#include <vector>

#include "simhost/SimulatedDrive.h"

namespace simhost {

struct FileWrite {
    std::string text;              // the path as the caller named it
    std::filesystem::path native;  // where the file is
};

// Installs the drive for the lifetime of the object; the latest one wins
// until it goes. A drive without a root maps nothing.
class DriveMapping {
public:
    explicit DriveMapping(const SimulatedDrive& drive);
    ~DriveMapping();
    DriveMapping(const DriveMapping&) = delete;
    DriveMapping& operator=(const DriveMapping&) = delete;

    // Whether this build maps drive paths at all.
    static bool Maps();
    // The C library calls that are mapped (empty where nothing is).
    static const std::vector<std::string>& MappedCalls();

private:
    std::filesystem::path root_;
    bool installed_ = false;
};

// Records the files the calling thread writes, from construction on; of
// several on one thread, the latest records.
class FileWriteRecorder {
public:
    FileWriteRecorder();
    ~FileWriteRecorder();
    FileWriteRecorder(const FileWriteRecorder&) = delete;
    FileWriteRecorder& operator=(const FileWriteRecorder&) = delete;

    // The writes since the last call, in order.
    std::vector<FileWrite> Take();

private:
    std::vector<FileWrite> writes_;
};

}  // namespace simhost
