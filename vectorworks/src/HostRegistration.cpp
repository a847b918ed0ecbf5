#include "HostRegistration.h"

#include "ResourceKeys.h"
#include "tavro/PageBridge.h"
#include "vwsdk/VWFC.h"

namespace WebPalette {
namespace {

constexpr const char* kParentAppVersion = "VW 2025";
// Chosen by the build for the platform the plug-in is made for.
constexpr const char* kParentAppOS = TAVRO_PARENT_APP_OS;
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
    const std::string paletteName = VWFC::GetResourceString(kPaletteStrings, kPaletteNameKey).GetStdString();
    const size_t marker = paletteName.find(kVersionMarker);
    // A palette name without the marker carries no version.
    if (marker == std::string::npos) return std::string();
    return paletteName.substr(marker + std::char_traits<char>::length(kVersionMarker));
}

}  // namespace WebPalette
