#include "StdAfx.h"

#include "HostRegistration.h"

#include "ResourceKeys.h"
#include "tavro/PageBridge.h"

namespace WebPalette {
namespace {

constexpr const char* kParentAppVersion = "VW 2025";
// Fixed for the platform the plug-in is built for; the Linux build stands in
// for the Windows host.
#if defined(__APPLE__)
constexpr const char* kParentAppOS = "Macintosh";
#else
constexpr const char* kParentAppOS = "Windows";
#endif
constexpr const char* kVersionMarker = "Vectorworks ";

}  // namespace

void SendHostRegistration(const CPaletteJSProvider& provider) {
    using tavro::MakeStorageScript;
    using tavro::Storage;
    provider.RunScript(MakeStorageScript(Storage::kSessionStorage, tavro::kParentAppVersionKey, kParentAppVersion));
    provider.RunScript(MakeStorageScript(Storage::kSessionStorage, tavro::kParentAppOSKey, kParentAppOS));
    provider.RunScript(MakeStorageScript(Storage::kSessionStorage, tavro::kClientVersionKey, LoadClientVersion()));
}

std::string LoadClientVersion() {
    const TXString name = TXResStr(kPaletteStrings, kPaletteNameKey);
    const std::string paletteName = name.GetStdString();
    const size_t marker = paletteName.find(kVersionMarker);
    // A palette name without the marker carries no version.
    if (marker == std::string::npos) return std::string();
    return paletteName.substr(marker + std::char_traits<char>::length(kVersionMarker));
}

}  // namespace WebPalette
