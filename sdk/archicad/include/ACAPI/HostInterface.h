#pragma once
// The binary interface between the host and an add-on library: the entry
// record the add-on fills (GetExportedFuncAddrs) and the host's function
// table it copies (SetImportedFuncAddrs). Both sides include this header.

#include <cstdarg>

#include "ACAPI/ACAPI.h"

using API_HostContext = void*;

// The host's function table, handed over whole (5144 bytes). Every call gets
// the context the host passed to the initialise entry (null before it).
struct API_HostFunctionTable {
    GSErrCode (*registerMenu)(API_HostContext, Int16 menuStrResID, Int16 promptStrResID, Int32 position,
                              GSFlags flags);
    GSErrCode (*installMenuHandler)(API_HostContext, Int16 menuStrResID, APIMenuCommandProc* handler);
    GSErrCode (*registerPalette)(API_HostContext, Int32 referenceID, APIPaletteControlCallBackProc* callback,
                                 GSFlags enableFlags, const GS::Guid* guid);
    GSErrCode (*catchProjectEvent)(API_HostContext, GSFlags eventMask, APIProjectEventHandlerProc* handler);
    GSErrCode (*keepInMemory)(API_HostContext, bool keepIn);
    // The arguments of ACAPI_WriteReport after withAlert, for the format's directives.
    GSErrCode (*writeReport)(API_HostContext, const char* utf8Format, bool withAlert, std::va_list arguments);
    GSErrCode (*callBySelector)(API_HostContext, UInt32 selector, void* param1, void* param2);
    void* reserved[636];
};
static_assert(sizeof(API_HostFunctionTable) == 5144);

inline constexpr UInt32 API_EntryRecordVersion = 0x001C0001;
inline constexpr Int32 API_Version = 28000;

// The add-on's entry record (120 bytes).
struct API_EntryRecord {
    UInt32 version;
    UInt32 reserved0;
    API_AddonType (*describe)(API_EnvirParams* envir);
    GSErrCode (*registerInterface)();
    GSErrCode (*initialize)(API_HostContext context);
    GSErrCode (*release)();
    Int32 apiVersion;
    char reserved[76];
};
static_assert(sizeof(API_EntryRecord) == 120);

extern "C" {
using GetExportedFuncAddrsProc = GSErrCode(API_EntryRecord* record);
using SetImportedFuncAddrsProc = GSErrCode(const API_HostFunctionTable* table);
}
