#pragma once
// The one header a plug-in includes: the stand-in Vectorworks 2025 SDK. It
// declares, at the SDK's own header paths, the part of the SDK the plug-in
// uses, written afresh; the library vwsdk::plugin plays the SDK library
// (VWSDK.lib) and the simulated host (vwsim::host) plays Vectorworks.

// windows.h's min and max would shadow std::min and std::max.
#ifdef min
#undef min
#endif
#ifdef max
#undef max
#endif

#include "Kernel/Config.h"
#include "Kernel/Base/TypesBase.h"
#include "Kernel/Base/TypesString.h"
#include "Kernel/API/MiniCadHookIntf.h"
#include "Kernel/API/MiniCadCallBacks.h"
#include "Kernel/Core/FolderSpecifiers.h"
#include "Kernel/Core/MCGeometry.h"
#include "Kernel/Core/MCResources.h"

// The SDK version a plug-in is built for; plugin_module_ver answers it.
#define SDK_VERSION 3000

// Defined by the plug-in; the SDK library asks it when binding the module.
extern "C" Sint32 GS_EXTERNAL_ENTRY plugin_module_ver();

#include "json/nlohmann/json.hpp"

#include "VWFC/PluginSupport/VWExtensions.h"

#include "Interfaces/VWInterfaces.h"
