#pragma once
// Host objects the handlers need, made through the service table, and the
// main SDK interface. The handlers cannot go on without a file identifier or
// the main interface, so their absence is an expected failure; dialogs that
// cannot be made end a handler quietly.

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

inline constexpr const char* kNoMainInterface = "Error reaching the Vectorworks host.";
inline constexpr std::int32_t kNoMainInterfaceLine = 1104;

// The host's main SDK interface; a host that gave none is an expected failure.
inline ISDK& HostSDK() {
    ISDK* sdk = VWFC::SDK();
    if (sdk == nullptr) throw TavroException(kNoMainInterface, kNoMainInterfaceLine);
    return *sdk;
}

inline std::string FileFullPath(IFileIdentifier& file) {
    TXString path;
    file.GetFileFullPath(path);
    return path.GetStdString();
}

}  // namespace WebPalette
