#pragma once
// Stand-in only: the simulated host's side of the file layer. It names places
// in its own form, maps them to native places where the file layer touches
// the disk, and makes single file-layer calls fail. The callbacks get the
// host's path texts (UTF-8). With none installed, path texts are native and
// nothing fails on purpose.

#include <string>

#include "File.hpp"
#include "FileSystem.hpp"

namespace IO {

class IO_DLL_EXPORT HostSeam {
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

IO_DLL_EXPORT void InstallHostSeam(HostSeam* seam);

}  // namespace IO
