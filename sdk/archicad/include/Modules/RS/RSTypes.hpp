#pragma once
// Types of the host's resource manager.

#include "Definitions.hpp"

using GSResModule = GS::IntPtr;
using GSResType = UInt32;
using GSResID = Int32;

enum ResStringType { RST_Localised = 0, RST_Fixed = 1 };

const GSResModule InvalidResModule = -1;
