#pragma once
// The add-on side of the API: the entries an add-on defines, the calls it
// makes into the host (through the function table the host handed over),
// and the records those calls take.

#include "GSRoot/GSRoot.h"
#include "InputOutput/InputOutput.h"

// --- What the host asks the add-on --------------------------------------------

enum API_AddonType { APIAddon_Unknown = 0, APIAddon_DontRegister = 1, APIAddon_Normal = 2, APIAddon_Preload = 3 };

struct API_AddonInfo {
    GS::UniString name;
    GS::UniString description;
};

struct API_EnvirParams {
    API_AddonInfo addOnInfo;
};

struct API_MenuItemRef {
    Int16 menuResID = 0;
    Int32 itemIndex = 0;
};

struct API_MenuParams {
    API_MenuItemRef menuItemRef;
};

using APIMenuCommandProc = GSErrCode(const API_MenuParams* menuParams);
// param: for message 7 the address of the bool to answer in.
using APIPaletteControlCallBackProc = GSErrCode(Int32 referenceID, Int32 messageID, Int64 param);
using APIProjectEventHandlerProc = GSErrCode(Int32 eventCode, Int32 param);

// The four entries every add-on defines; the API library hands them to the
// host in its entry record.
API_AddonType DescribeAddOn(API_EnvirParams* envir);
GSErrCode RegisterMenus();
GSErrCode InitializeAddOn();
GSErrCode ReleaseAddOn();

// --- Calls into the host ---------------------------------------------------------
// Each answers the host's result; before the host has handed over its
// function table, APIERR_GENERAL (0x81060001).

constexpr UInt32 APISelector(const char (&code)[5]) {
    return (UInt32(UInt8(code[0])) << 24) | (UInt32(UInt8(code[1])) << 16) | (UInt32(UInt8(code[2])) << 8) |
           UInt32(UInt8(code[3]));
}

inline constexpr UInt32 APISel_SaveView = APISelector("SAVE");            // API_FileSavePars*, API_SavePars_Picture*
inline constexpr UInt32 APISel_ConvertMimePicture = APISelector("CMPI");  // API_MimePicture*
inline constexpr UInt32 APISel_GetSpecialFolder = APISelector("GSPF");    // API_SpecFolderID*, IO::Location*
inline constexpr UInt32 APISel_GetMenuItemFlags = APISelector("GMIF");    // API_MenuItemRef*, GSFlags*
inline constexpr UInt32 APISel_SetMenuItemFlags = APISelector("SMIF");    // API_MenuItemRef*, GSFlags*

inline constexpr GSFlags API_MenuItemChecked = 2;

GSErrCode ACAPI_CallBySelector(UInt32 selector, void* param1 = nullptr, void* param2 = nullptr);
GSErrCode ACAPI_RegisterMenu(Int16 menuStrResID, Int16 promptStrResID, Int32 position, GSFlags flags);
GSErrCode ACAPI_InstallMenuHandler(Int16 menuStrResID, APIMenuCommandProc* handler);
GSErrCode ACAPI_RegisterPalette(Int32 referenceID, APIPaletteControlCallBackProc* callback, GSFlags enableFlags,
                                const GS::Guid& guid);
GSErrCode ACAPI_CatchProjectEvent(GSFlags eventMask, APIProjectEventHandlerProc* handler);
GSErrCode ACAPI_KeepInMemory(bool keepIn);
// The variadic call behind ACAPI_WriteReport. The flag is an int: va_start
// after a parameter that default promotion changes (a bool) is undefined.
GSErrCode ACAPI_WriteReportVarArgs(const GS::UniString& format, int withDialog, ...);

// printf-style: the host reads the directives of `format` ("%s" takes a
// const char* UTF-8 text, "%d" an int, "%%" is a "%") and takes the
// arguments they name. A text that must appear as it is goes in as the
// argument of "%s", never as the format.
template <class... Arguments>
GSErrCode ACAPI_WriteReport(const GS::UniString& format, bool withDialog, Arguments... arguments) {
    return ACAPI_WriteReportVarArgs(format, withDialog ? 1 : 0, arguments...);
}

// --- Records ------------------------------------------------------------------------

using API_SpecFolderID = Int32;

struct API_FileSavePars {
    Int32 fileTypeID = 0;
    Int32 reserved0 = 0;
    IO::Location* file = nullptr;
    char reserved[64] = {};
};
static_assert(sizeof(API_FileSavePars) == 80);

struct API_SavePars_Picture {
    Int32 colorDepth = 0;
    UInt8 options[4] = {};
    char reserved[32] = {};
};
static_assert(sizeof(API_SavePars_Picture) == 40);

struct API_MimePicture {
    const char* sourceMimeType = nullptr;
    GSHandle sourceHandle = nullptr;
    const char* targetMimeType = nullptr;
    GSHandle targetHandle = nullptr;  // set by the host
    Int32 dpi = 0;
    Int32 quality = 0;
    char reserved[16] = {};
};
static_assert(sizeof(API_MimePicture) == 56);
