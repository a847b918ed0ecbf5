#pragma once
// The host's file layer: locations (full paths as the host names them),
// relative locations, files with open modes, and the file system object.

#include <cstdio>
#include <string>

#include "GSRoot/GSRoot.h"

#if defined(INPUTOUTPUT_BUILDING)
#define IO_DLL ACSDK_EXPORT
#else
#define IO_DLL ACSDK_IMPORT
#endif

namespace IO {

enum AccessDeniedTreatment { IgnoreAccessDenied = 0, ReportAccessDenied = 1, FailOnAccessDenied = 2 };

class IO_DLL RelativeLocation {
public:
    RelativeLocation() = default;
    // One or more path components joined by "/".
    explicit RelativeLocation(const GS::UniString& path) : path_(path) {}
    const GS::UniString& GetPath() const noexcept { return path_; }

private:
    GS::UniString path_;
};

class IO_DLL Location {
public:
    Location() = default;
    // From a full path text, kept in the form the host names it (Windows
    // form on the simulated machine, see InstallHostSeam).
    explicit Location(const GS::UniString& pathText);

    bool IsEmpty() const noexcept { return path_.IsEmpty(); }
    GSErrCode AppendToLocal(const RelativeLocation& relative);
    // The full path as the host names it (C:\Users\...).
    GSErrCode ToPath(GS::UniString* path) const;

    bool operator==(const Location& other) const noexcept { return path_ == other.path_; }

private:
    GS::UniString path_;  // as the host names it
};

class IO_DLL File {
public:
    enum OnNotFound { Fail = 0, Create = 1 };
    // WriteEmptyMode creates or truncates; the others keep the contents.
    enum OpenMode { ReadMode = 0, WriteEmptyMode = 1, ReadWriteMode = 2, AppendMode = 3 };

    File(const Location& location, OnNotFound onNotFound = Fail);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    GSErrCode Open(OpenMode mode, AccessDeniedTreatment treatment = IgnoreAccessDenied);
    GSErrCode GetDataLength(UInt64* length) const;
    GSErrCode ReadBin(char* destination, USize byteCount, USize* read = nullptr);
    GSErrCode WriteBin(const char* source, USize byteCount, USize* written = nullptr);
    GSErrCode Close();

private:
    Location location_;
    OnNotFound onNotFound_;
    OpenMode mode_ = ReadMode;
    std::FILE* file_ = nullptr;
};

class IO_DLL FileSystem {
public:
    // Whether any entry (file or folder) exists at the location.
    GSErrCode Contains(const Location& location, bool* result) const;
    // Creates one folder; its parent must exist.
    GSErrCode CreateFolder(const Location& location, AccessDeniedTreatment treatment = IgnoreAccessDenied);
};

IO_DLL extern FileSystem fileSystem;

// --- Host side ----------------------------------------------------------------
// The simulated host installs this to name places in its own form, to map
// them to native places where the file layer touches the disk, and to make
// single file-layer calls fail. The callbacks get the host's path texts
// (UTF-8). With none installed, path texts are native and nothing fails on
// purpose.
class IO_DLL HostSeam {
public:
    virtual ~HostSeam();
    // The text a location made from pathText holds.
    virtual std::string HostForm(const std::string& pathText) = 0;
    // The native place (UTF-8) a host path text names; empty for none.
    virtual std::string ToNative(const std::string& pathText) = 0;
    // Every File::Open, with the values the file was constructed and opened with.
    virtual GSErrCode BeforeOpen(const std::string& path, File::OnNotFound onNotFound, File::OpenMode mode,
                                 AccessDeniedTreatment treatment);
    virtual GSErrCode BeforeRead(const std::string& path);
    virtual void AfterClose(const std::string& path, File::OpenMode mode);
    virtual GSErrCode BeforeContains(const std::string& path);
    virtual GSErrCode BeforeCreateFolder(const std::string& path);
};

IO_DLL void InstallHostSeam(HostSeam* seam);

}  // namespace IO
