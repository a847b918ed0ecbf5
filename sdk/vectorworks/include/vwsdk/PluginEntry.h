#pragma once
// The three entry points a library plug-in exports, their action codes and
// results, shared by the plug-in (which defines them) and the host (which
// looks them up by name).

#include "vwsdk/Host.h"

#if defined(_WIN32)
#define VW_EXPORT __declspec(dllexport)
#else
#define VW_EXPORT __attribute__((visibility("default")))
#endif

inline constexpr Sint32 kModuleAction_Register = -3;
inline constexpr Sint32 kModuleAction_Create = -4;
inline constexpr Sint32 kModuleAction_Release = -5;

inline constexpr Sint32 kModuleResult_Done = 0;
inline constexpr Sint32 kModuleResult_Failed = 12;

using PluginModuleMainFn = Sint32 (*)(Sint32 action, void* moduleInfo, const VWIID& iid, IVWUnknown*& object,
                                      CallBackPtr callback);
using PluginModuleVerFn = Sint32 (*)();
using PluginModuleDeinitFn = void (*)();

inline constexpr const char* kPluginModuleMainName = "plugin_module_main";
inline constexpr const char* kPluginModuleVerName = "plugin_module_ver";
inline constexpr const char* kPluginModuleDeinitName = "plugin_module_deinit";
