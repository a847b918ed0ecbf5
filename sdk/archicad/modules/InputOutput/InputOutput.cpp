/*
 * Carries out the host's file calls on the disk with C streams and std::filesystem. A Location
 * holds a path in the host's form; File and FileSystem turn it into a native path through the
 * installed seam. Opening, reading, Contains and CreateFolder first ask the seam, and an error
 * from it ends the call before the disk is touched. The seam is a shared raw pointer that is not
 * deleted here, and without one the texts are used as they are. A File keeps one stream from Open
 * to Close or its destructor.
 */
#include "File.hpp"
#include "FileSystem.hpp"
#include "IOSeam.hpp"
#include "Location.hpp"

#include <filesystem>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#include <system_error>

#include "HostText.h"
#include "simhost/DriveFiles.h"
#include "tavro/Utf.h"

namespace IO {
namespace {

// Native paths are UTF-8 here; Windows opens them by their wide form.
std::FILE* OpenNative(const std::string& utf8Path, const char* mode) {
#if defined(_WIN32)
    // wchar_t has 16 bits on Windows, so the UTF-16 units can be passed on without another
    // conversion.
    const std::u16string path = tavro::Utf8ToUtf16(utf8Path);
    const std::u16string wideMode = tavro::Utf8ToUtf16(mode);
    return _wfopen(reinterpret_cast<const wchar_t*>(path.c_str()), reinterpret_cast<const wchar_t*>(wideMode.c_str()));
#else
    return std::fopen(utf8Path.c_str(), mode);
#endif
}

HostSeam* seam = nullptr;

using acsdk::FromUtf8;
using acsdk::Utf8;

// Where the file layer touches the disk: the native place a host text names.
std::string NativeText(const std::string& hostText) { return seam ? seam->ToNative(hostText) : hostText; }
std::filesystem::path NativePath(const std::string& hostText) { return std::filesystem::u8path(NativeText(hostText)); }

// "C:\..." texts are joined the Windows way, native ones natively.
bool HasDrive(const std::string& text) {
    // "C:" and "c:/x" have a drive, "/tmp" has none.
    return text.size() >= 2 && text[1] == ':' && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

}  // namespace

FileSystem theFileSystem;
FileSystem& fileSystem = theFileSystem;

HostSeam::~HostSeam() = default;
// The default hooks report no fault, so a seam overrides just those it needs.
GSErrCode HostSeam::BeforeOpen(const std::string&, File::OnNotFound, File::OpenMode, AccessDeniedTreatment) {
    return NoError;
}
GSErrCode HostSeam::BeforeRead(const std::string&) { return NoError; }
void HostSeam::AfterClose(const std::string&, File::OpenMode) {}
GSErrCode HostSeam::BeforeContains(const std::string&) { return NoError; }
GSErrCode HostSeam::BeforeCreateFolder(const std::string&) { return NoError; }

void InstallHostSeam(HostSeam* newSeam) { seam = newSeam; }

// --- Location -------------------------------------------------------------------

Location::Location(const GS::UniString& pathText)
    : path_(seam ? FromUtf8(seam->HostForm(Utf8(pathText))) : pathText) {}

bool Location::IsEmpty() const { return path_.IsEmpty(); }

GSErrCode Location::AppendToLocal(const RelativeLocation& relative) {
    // Joining an empty name would add a separator at the end of the folder, so the location is
    // left as it is.
    if (relative.GetPathText().IsEmpty()) return NoError;
    const std::string folder = Utf8(path_);
    const std::string name = Utf8(relative.GetPathText());
    if (HasDrive(folder)) {
        std::string joined = folder;
        if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') joined += '\\';
        // "C:\Work" and "a/b" give "C:\Work\a\b"; slashes already in the folder stay as they are.
        for (char c : name) joined += c == '/' ? '\\' : c;
        path_ = FromUtf8(joined);
    } else {
        const std::filesystem::path joined = std::filesystem::u8path(folder) / std::filesystem::u8path(name);
        path_ = FromUtf8(joined.u8string());
    }
    return NoError;
}

GSErrCode Location::ToPath(GS::UniString* path) const {
    if (path == nullptr) return Error;
    *path = path_;
    return NoError;
}

// --- File -------------------------------------------------------------------------

File::File(const Location& location, OnNotFound onNotFound) : location_(location), onNotFound_(onNotFound) {}

File::~File() {
    // AfterClose is not called from here; the seam hears of the end of a file through Close.
    if (file_) std::fclose(file_);
}

GSErrCode File::Open(OpenMode mode, AccessDeniedTreatment treatment) {
    // A second Open would lose the stream still held, so Close must come first.
    if (file_) return ErrIO;
    GS::UniString path;
    location_.ToPath(&path);
    if (seam) {
        if (const GSErrCode fault = seam->BeforeOpen(Utf8(path), onNotFound_, mode, treatment)) return fault;
    }
    const std::string native = NativeText(Utf8(path));
    if (native.empty()) return ErrIO;
    std::error_code error;
    const bool exists = std::filesystem::is_regular_file(std::filesystem::u8path(native), error);
    // This has to come before the modes are looked at, since several of them would create the
    // missing file.
    if (!exists && onNotFound_ == Fail) return ErrIO;
    const char* how = "rb";
    switch (mode) {
        // A missing file gets this far when onNotFound_ is not Fail. It is then created empty even
        // for reading, which "rb" could not do.
        case ReadMode: how = exists ? "rb" : "w+b"; break;
        // Over the old bytes from the start: a longer old file keeps its tail.
        case WriteMode: how = exists ? "r+b" : "w+b"; break;
        // "wb" empties an existing file as soon as it is opened.
        case WriteEmptyMode: how = "wb"; break;
        case ReadWriteMode: how = exists ? "r+b" : "w+b"; break;
        // "ab" creates a missing file and puts each write at the end, wherever the stream stood
        // before.
        case AppendMode: how = "ab"; break;
    }
    file_ = OpenNative(native, how);
    if (file_ == nullptr) return ErrIO;
    // Noted after the stream has opened, so a failed Open leaves no note of a write.
    if (simhost::OpenModeWrites(how)) simhost::NoteFileWrite(Utf8(path), std::filesystem::u8path(native));
    mode_ = mode;
    return NoError;
}

// Measures by seeking to the end and then back to where the stream stood, so that the next read or
// write goes on from the same place.
GSErrCode File::GetDataLength(UInt64* length) const {
    if (file_ == nullptr || length == nullptr) return ErrIO;
    const long here = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_END) != 0) return ErrIO;
    const long size = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    if (size < 0) return ErrIO;
    *length = static_cast<UInt64>(size);
    return NoError;
}

GSErrCode File::ReadBin(char* destination, USize byteCount, USize* read) {
    // Set before the first way out, so that the caller finds 0 after a failure and not an old
    // count.
    if (read) *read = 0;
    if (file_ == nullptr) return ErrIO;
    if (seam) {
        GS::UniString path;
        location_.ToPath(&path);
        if (const GSErrCode fault = seam->BeforeRead(Utf8(path))) return fault;
    }
    const std::size_t got = byteCount == 0 ? 0 : std::fread(destination, 1, byteCount, file_);
    if (read) *read = static_cast<USize>(got);
    // A short read is an error, yet the count is kept: asking for 10 bytes with 4 left gives ErrIO
    // and *read is 4.
    return got == byteCount ? NoError : ErrIO;
}

GSErrCode File::WriteBin(const char* source, USize byteCount, USize* written) {
    if (written) *written = 0;
    if (file_ == nullptr) return ErrIO;
    const std::size_t put = byteCount == 0 ? 0 : std::fwrite(source, 1, byteCount, file_);
    if (written) *written = static_cast<USize>(put);
    return put == byteCount ? NoError : ErrIO;
}

GSErrCode File::SetDataLength(UInt64 newLength) {
    // Buffered bytes must reach the file before its length is changed through the descriptor; a
    // later flush could otherwise write beyond the new end.
    if (file_ == nullptr || mode_ == ReadMode || std::fflush(file_) != 0) return ErrIO;
#if defined(_WIN32)
    const bool cut = _chsize_s(_fileno(file_), static_cast<long long>(newLength)) == 0;
#else
    const bool cut = ftruncate(fileno(file_), static_cast<off_t>(newLength)) == 0;
#endif
    return cut ? NoError : ErrIO;
}

GSErrCode File::Close() {
    if (file_ == nullptr) return ErrIO;
    // fclose gives up the stream even when it fails, so file_ is cleared either way and the
    // destructor does not close it again. Its result matters, since a buffered write may fail only
    // now.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    // The seam is told after fclose, when the buffered bytes have been handed over, and also when
    // closing failed.
    if (seam) {
        GS::UniString path;
        location_.ToPath(&path);
        seam->AfterClose(Utf8(path), mode_);
    }
    return closed ? NoError : ErrIO;
}

// --- FileSystem -------------------------------------------------------------------

GSErrCode FileSystem::Contains(const Location& location, bool* result) const {
    if (result == nullptr) return Error;
    GS::UniString path;
    location.ToPath(&path);
    if (seam) {
        if (const GSErrCode fault = seam->BeforeContains(Utf8(path))) return fault;
    }
    const std::filesystem::path native = NativePath(Utf8(path));
    // With an error code exists does not throw. A missing file is no error: *result is false and
    // the call returns NoError.
    std::error_code error;
    *result = !native.empty() && std::filesystem::exists(native, error);
    return error ? ErrIO : NoError;
}

GSErrCode FileSystem::CreateFolder(const Location& location, AccessDeniedTreatment) {
    GS::UniString path;
    location.ToPath(&path);
    if (seam) {
        if (const GSErrCode fault = seam->BeforeCreateFolder(Utf8(path))) return fault;
    }
    const std::filesystem::path native = NativePath(Utf8(path));
    std::error_code error;
    // create_directory makes one level, so the parent must exist. For a folder that is already
    // there it returns false without an error, which gives ErrIO here.
    return !native.empty() && std::filesystem::create_directory(native, error) && !error ? NoError : ErrIO;
}

}  // namespace IO
