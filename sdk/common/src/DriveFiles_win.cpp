#include "simhost/DriveFiles.h"

namespace simhost {

// Under Windows (and Wine) the drive C: is real: the hosts hand native paths.
DriveMapping::DriveMapping(const SimulatedDrive&) {}
DriveMapping::~DriveMapping() = default;
bool DriveMapping::Maps() { return false; }
const std::vector<std::string>& DriveMapping::MappedCalls() {
    static const std::vector<std::string> none;
    return none;
}

FileWriteRecorder::FileWriteRecorder() = default;
FileWriteRecorder::~FileWriteRecorder() = default;
std::vector<FileWrite> FileWriteRecorder::Take() { return {}; }
void NoteFileWrite(const std::string&, const std::filesystem::path&) {}

}  // namespace simhost
