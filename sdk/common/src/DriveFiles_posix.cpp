// The drive seam's state: the installed drive and the thread's recorders,
// shared by the host and every plug-in that links this library.
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>

#include "simhost/DriveFiles.h"

namespace simhost {
namespace {

std::mutex installedLock;
std::vector<std::filesystem::path> installed;  // the latest is current

// The recorders of this thread; the latest one gets the writes.
thread_local std::vector<std::vector<FileWrite>*> recorders;

std::optional<std::filesystem::path> CurrentRoot() {
    std::lock_guard<std::mutex> lock(installedLock);
    if (installed.empty()) return std::nullopt;
    return installed.back();
}

}  // namespace

DriveMapping::DriveMapping(const SimulatedDrive& drive) {
    if (!drive.Root()) return;
    root_ = *drive.Root();
    std::lock_guard<std::mutex> lock(installedLock);
    installed.push_back(root_);
    installed_ = true;
}

DriveMapping::~DriveMapping() {
    if (!installed_) return;
    std::lock_guard<std::mutex> lock(installedLock);
    for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
        if (*it == root_) {
            installed.erase(std::next(it).base());
            break;
        }
    }
}

bool DriveMapping::Maps() { return true; }

const std::vector<std::string>& DriveMapping::MappedCalls() {
    static const std::vector<std::string> calls = {
#include "DriveCalls.inc"
    };
    return calls;
}

FileWriteRecorder::FileWriteRecorder() { recorders.push_back(&writes_); }

FileWriteRecorder::~FileWriteRecorder() {
    for (auto it = recorders.rbegin(); it != recorders.rend(); ++it) {
        if (*it == &writes_) {
            recorders.erase(std::next(it).base());
            break;
        }
    }
}

std::vector<FileWrite> FileWriteRecorder::Take() {
    std::vector<FileWrite> taken;
    taken.swap(writes_);
    return taken;
}

void NoteFileWrite(const std::string& text, const std::filesystem::path& native) {
    if (!recorders.empty()) recorders.back()->push_back({text, native});
}

}  // namespace simhost

namespace {
// "C:" alone is the drive too: libstdc++ asks for it on its way down "C:/a/b".
bool MappedText(const char* path) {
    return path != nullptr && (simhost::SimulatedDrive::NamesDriveC(path) ||
                               ((path[0] == 'C' || path[0] == 'c') && path[1] == ':' && path[2] == '\0'));
}
}  // namespace

extern "C" __attribute__((visibility("hidden"))) const char* simhost_drive_map(const char* path, char* out, std::size_t size) {
    if (!MappedText(path)) return path;
    const auto root = simhost::CurrentRoot();
    if (!root) return path;
    const std::string native = simhost::SimulatedDrive(*root).ToNative(path).string();
    // Too long to hand on: an empty path, which names nothing.
    if (native.size() >= size) {
        out[0] = '\0';
        return out;
    }
    std::memcpy(out, native.c_str(), native.size() + 1);
    return out;
}

extern "C" __attribute__((visibility("hidden"))) void simhost_drive_note_write(const char* text, const char* native) {
    simhost::NoteFileWrite(text, std::filesystem::path(native));
}

extern "C" __attribute__((visibility("hidden"))) int simhost_drive_mode_writes(const char* mode) { return simhost::OpenModeWrites(mode) ? 1 : 0; }
