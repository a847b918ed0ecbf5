#pragma once
// The plug-in's two extensions. The host files extensions under these
// identifiers: they never change from build to build.

#include "StdAfx.h"

namespace WebPalette {

inline constexpr VWIID kMenuExtensionId = {0x6A1E4F3B, 0x2C8D, 0x4B9A, {0x9E, 0x57, 0x1F, 0x0C, 0x3D, 0x2A, 0x8B, 0x64}};
inline constexpr VWIID kPaletteExtensionId = {0xD94C2E71, 0x5B3A, 0x4F08, {0xA6, 0xC9, 0x7E, 0x2B, 0x1D, 0x4F, 0x0A, 0x35}};

}  // namespace WebPalette
