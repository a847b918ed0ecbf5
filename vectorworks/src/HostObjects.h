#pragma once
// Host objects the handlers need, made through the service table. The
// handlers cannot go on without a file identifier, so its absence is an
// expected failure; dialogs that cannot be made end a handler quietly.

#include <string>

#include "TavroException.h"
#include "vwsdk/Files.h"
#include "vwsdk/VWFC.h"

namespace WebPalette {

inline constexpr const char* kNoFileIdentifier = "Error creating a file identifier.";
inline constexpr std::int32_t kNoFileIdentifierLine = 1103;

inline VCOMPtr<IFileIdentifier> MakeFileIdentifier() {
    auto file = VWFC::MakeHostObject<IFileIdentifier>(IID_FileIdentifier);
    if (!file) throw TavroException(kNoFileIdentifier, kNoFileIdentifierLine);
    return file;
}

inline std::string FileFullPath(IFileIdentifier& file) {
    TXString path;
    file.GetFileFullPath(path);
    return path.GetStdString();
}

}  // namespace WebPalette
