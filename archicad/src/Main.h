#pragma once
// Entries of the add-on and the palette's identity.

#include "APIEnvir.h"
#include "ACAPinc.h"

// The same GUID names the palette dialog and its registration with the host.
const GS::Guid& PaletteGuid();
// The wrapping 32-bit sum of the four 32-bit words of PaletteGuid.
Int32 PaletteReferenceId();

GSErrCode OnMenuCommand(const API_MenuParams* menuParams);
