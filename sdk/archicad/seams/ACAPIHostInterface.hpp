#pragma once
// Stand-in only: the binary interface between the host and an add-on library,
// which the kit keeps inside its add-on library (ACAP_STAT) and the host: the
// entry record the add-on fills (GetExportedFuncAddrs) and the host's function
// table it copies (SetImportedFuncAddrs). Both sides include this header.

#include <cstdarg>

#include "ACAPinc.h"

using API_HostContext = void*;

// The host's function table, handed over whole (5144 bytes). Every call gets
// the context the host passed to the initialise entry (null before it).
struct API_HostFunctionTable {
    GSErrCode (*registerMenu)(API_HostContext, short menuStrResID, short promptStrResID, APIMenuCodeID menuPosCode,
                              GSFlags menuFlags);
    GSErrCode (*installMenuHandler)(API_HostContext, short menuStrResID, APIMenuCommandProc* handlerProc);
    GSErrCode (*getMenuItemFlags)(API_HostContext, const API_MenuItemRef* menuItemRef, GSFlags* itemFlags);
    GSErrCode (*setMenuItemFlags)(API_HostContext, const API_MenuItemRef* menuItemRef, GSFlags* itemFlags);
    GSErrCode (*registerModelessWindow)(API_HostContext, Int32 referenceID, APIPaletteControlCallBackProc* callBackProc,
                                        GSFlags controlFlags, const API_Guid* paletteGuid);
    GSErrCode (*catchProjectEvent)(API_HostContext, GSFlags eventTypes, APIProjectEventHandlerProc* handlerProc);
    void (*keepInMemory)(API_HostContext, bool keepIn);
    // The arguments of ACAPI_WriteReport after withDial, for the format's directives.
    void (*writeReport)(API_HostContext, const GS::UniString* format, bool withDial, std::va_list arguments);
    GSErrCode (*savePicture)(API_HostContext, const API_FileSavePars* fileSavePars,
                             const API_SavePars_Picture* formatPars);
    GSErrCode (*convertMimePicture)(API_HostContext, API_MimePicture* mimePicture);
    GSErrCode (*getSpecFolder)(API_HostContext, API_SpecFolderID* specFolderID, IO::Location* location);
    void* reserved[632];
};
static_assert(sizeof(API_HostFunctionTable) == 5144);

inline constexpr UInt32 API_EntryRecordVersion = 0x001C0001;
inline constexpr Int32 API_Version = 28000;

// The add-on's entry record (120 bytes).
struct API_EntryRecord {
    UInt32 version;
    UInt32 reserved0;
    API_AddonType (*checkEnvironment)(API_EnvirParams* envirParams);
    GSErrCode (*registerInterface)();
    GSErrCode (*initialize)(API_HostContext context);
    GSErrCode (*freeData)();
    Int32 apiVersion;
    char reserved[76];
};
static_assert(sizeof(API_EntryRecord) == 120);

extern "C" {
using GetExportedFuncAddrsProc = GSErrCode(API_EntryRecord* record);
using SetImportedFuncAddrsProc = GSErrCode(const API_HostFunctionTable* table);
}
