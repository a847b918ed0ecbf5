#pragma once
// A file of the host's file layer.

#include <cstdio>

#include "IOBase.hpp"
#include "Location.hpp"

namespace IO {

class IO_DLL_EXPORT File {
public:
    // WriteMode writes over the file from its start and keeps what lies
    // beyond the bytes written; WriteEmptyMode empties it first.
    enum OpenMode { ReadMode, WriteMode, WriteEmptyMode, ReadWriteMode, AppendMode };
    enum OnNotFound { Fail, Create, Ignore };

    explicit File(const Location& loc, OnNotFound action = Fail);
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    virtual GSErrCode Open(OpenMode om, AccessDeniedTreatment adTreatment = AccessDeniedIsErrorInPrivateLocations);
    virtual GSErrCode Close();
    virtual GSErrCode ReadBin(char* destination, USize nOfCharToRead, USize* read = nullptr);
    virtual GSErrCode WriteBin(const char* source, USize nOfCharToWrite, USize* written = nullptr);
    // Cuts the open file to (or extends it with zero bytes to) newLength.
    virtual GSErrCode SetDataLength(UInt64 newLength);
    virtual GSErrCode GetDataLength(UInt64* result) const;

private:
    Location location_;
    OnNotFound onNotFound_;
    OpenMode mode_ = ReadMode;
    std::FILE* file_ = nullptr;
};

}  // namespace IO
