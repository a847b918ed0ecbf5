#pragma once
// The host's resource manager. An add-on's resources are its .grc sources as
// the C preprocessor leaves them (the format: modules/RS/ResourceFile.h): on
// Windows compiled into the library, elsewhere in a file beside it (same
// name, extension ".grc"). The module image cache reads them once and answers
// lookups by resource module id.

#include "Definitions.hpp"
#include "RSTypes.hpp"
#include "UniString.hpp"

#if defined(RS_BUILDING)
#define RS_DLL_EXPORT ACSDK_EXPORT
#else
#define RS_DLL_EXPORT ACSDK_IMPORT
#endif

// resModule: on Windows the library's instance handle, elsewhere any address
// inside the library. Answers the id the lookups take, or InvalidResModule
// when the library's resources cannot be read. The add-on library's start-up
// code does this; an add-on asks ACAPI_GetOwnResModule.
RS_DLL_EXPORT GSResModule RSInitModuleImageCache(GSResModule resModule);
RS_DLL_EXPORT void RSRemoveModuleImageCache(GSResModule resModule);

// String `index` (from 1) of 'STR#' resID; false (and *result unchanged)
// when there is none. fileName and lineCount name the caller.
RS_DLL_EXPORT bool RSGetIndString_ParamAdapter(const char* fileName, UInt32 lineCount, GS::UniString* result,
                                               GSResID resID, Int32 index, GSResModule resModule,
                                               ResStringType rsType = RST_Localised);
#define RSGetIndString(...) RSGetIndString_ParamAdapter(__FILE__, __LINE__, __VA_ARGS__)

// A new handle with the resource's bytes ('DATA': the bytes of the file it
// names; 'MDID': its two numbers as 32-bit values), or null when there is
// none. The caller releases it with BMKillHandle.
RS_DLL_EXPORT GSHandle RSLoadResource_ParamAdapter(const char* fileName, UInt32 lineCount, GSResType resType,
                                                   GSResModule resModule, GSResID resID);
#define RSLoadResource(...) RSLoadResource_ParamAdapter(__FILE__, __LINE__, __VA_ARGS__)
