#pragma once
// Resource ids of the add-on, as its resource file (resources/Tavro.grc) has them.

#include "GSRoot/Definitions.h"

inline constexpr GSResID kAddOnInfoStringsId = 32000;  // 1 name, 2 description
inline constexpr GSResID kMenuStringsId = 32500;       // 1 menu, 2 command
inline constexpr Int32 kMenuCommandIndex = 1;
inline constexpr GSResID kPaletteDialogId = 32500;
inline constexpr Int16 kBrowserItemId = 1;
inline constexpr GSResID kClientVersionDataId = 100;  // optional DATA resource
