#pragma once
// Host objects the handlers need, and the host's main interface. The
// handlers cannot go on without a file identifier or the main interface, so
// their absence is an expected failure; dialogs that cannot be made end a
// handler quietly.

#include "StdAfx.h"

#include <string>

#include "TavroException.h"

namespace WebPalette {

using VectorWorks::Filing::IFileIdentifier;
using VectorWorks::Filing::IFileIdentifierPtr;

inline constexpr const char* kNoFileIdentifier = "Error creating a file identifier.";
inline constexpr std::int32_t kNoFileIdentifierLine = 1103;

inline IFileIdentifierPtr MakeFileIdentifier() {
    IFileIdentifierPtr file(VectorWorks::Filing::IID_FileIdentifier);
    if (!file) throw TavroException(kNoFileIdentifier, kNoFileIdentifierLine);
    return file;
}

inline constexpr const char* kNoMainInterface = "Error reaching the Vectorworks host.";
inline constexpr std::int32_t kNoMainInterfaceLine = 1104;

// The host's main interface; a host that gave none is an expected failure.
inline VectorWorks::ISDK& HostSDK() {
    if (gSDK == nullptr) throw TavroException(kNoMainInterface, kNoMainInterfaceLine);
    return *gSDK;
}

inline std::string FileFullPath(IFileIdentifier& file) {
    TXString path;
    file.GetFileFullPath(path);
    return path.GetStdString();
}

}  // namespace WebPalette
