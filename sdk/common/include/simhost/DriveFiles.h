#pragma once
// The drive seam: where the plug-ins name files. The hosts hand the plug-ins
// Windows-form paths ("C:\Users\...") and the plug-ins open them with their
// own C library, as they do on Windows. On POSIX a plug-in's Linux build is
// linked with the linker's --wrap for exactly the path calls it imports
// (MappedCalls(), from DriveCalls.txt), so those calls reach this library:
// while a drive is installed, a "C:\..." or "C:/..." text names the place
// under the drive's root (SimulatedDrive::ToNative, the one mapping the
// stand-in SDKs use too) and other paths are untouched. Nothing else in the
// process is mapped: the host executables export no C library call, and the
// simulator's own files keep their native names. On Windows C: is real and
// nothing is mapped.
//
// Written files: while a thread records, each file it opens for writing or
// renames into place through the seam is noted with the text it was named
// by and where it went; so is each file a simulated host writes on a
// plug-in's behalf and notes with NoteFileWrite.

#include <cstring>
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
    // The C library calls the seam covers (empty where nothing is mapped).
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

// Whether a C library open mode ("wb", "r+b", "ab", ...) can change the file.
// An update ("r+") writes as surely as "w" does: an export over the last one.
inline bool OpenModeWrites(const char* mode) { return mode != nullptr && std::strpbrk(mode, "wa+") != nullptr; }

// A simulated host's own write for a plug-in (an export, a file its file
// layer opened for writing): noted like the plug-in's own. No-op on Windows.
void NoteFileWrite(const std::string& text, const std::filesystem::path& native);

}  // namespace simhost
