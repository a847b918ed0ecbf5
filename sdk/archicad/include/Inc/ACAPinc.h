#pragma once
// The add-on side of the API: the entries an add-on defines and the calls it
// makes into the host. The kit's add-on library (ACAP_STAT: here
// sdk/archicad/api) implements the calls on the function table the host
// hands over; before that, each answers APIERR_GENERAL or does nothing.

#include "APIdefs.h"
#include "GSRoot.hpp"
#include "Location.hpp"
#include "RSTypes.hpp"
#include "UniString.hpp"

// --- The entries every add-on defines, in the order the host calls them ------------

API_AddonType CheckEnvironment(API_EnvirParams* envirParams);
GSErrCode RegisterInterface(void);
GSErrCode Initialize(void);
GSErrCode FreeData(void);

// --- Add-on lifetime -----------------------------------------------------------------

// The add-on's own resources, opened by the library's start-up code.
GSResModule ACAPI_GetOwnResModule(void);
// True: the add-on stays loaded between calls.
void ACAPI_KeepInMemory(bool keepIn);

// --- Menu items ----------------------------------------------------------------------

GSErrCode ACAPI_MenuItem_RegisterMenu(short menuStrResID, short promptStrResID, APIMenuCodeID menuPosCode,
                                      GSFlags menuFlags);
GSErrCode ACAPI_MenuItem_InstallMenuHandler(short menuStrResID, APIMenuCommandProc* handlerProc);
GSErrCode ACAPI_MenuItem_GetMenuItemFlags(const API_MenuItemRef* menuItemRef, GSFlags* itemFlags,
                                          GS::UniString* menuItemText = nullptr);
GSErrCode ACAPI_MenuItem_SetMenuItemFlags(const API_MenuItemRef* menuItemRef, GSFlags* itemFlags,
                                          GS::UniString* menuItemText = nullptr);

// --- Modeless palettes and notifications ------------------------------------------------

GSErrCode ACAPI_RegisterModelessWindow(Int32 referenceID, APIPaletteControlCallBackProc* callBackProc,
                                       GSFlags controlFlags, const API_Guid& paletteGuid = APINULLGuid);
GSErrCode ACAPI_ProjectOperation_CatchProjectEvent(GSFlags eventTypes, APIProjectEventHandlerProc* handlerProc);

// --- Project, conversion, settings -----------------------------------------------------------

GSErrCode ACAPI_ProjectOperation_Save(const API_FileSavePars* fileSavePars, const API_SavePars_Picture* formatPars);
GSErrCode ACAPI_Conversion_ConvertMimePicture(API_MimePicture* mimePicture);
GSErrCode ACAPI_ProjectSettings_GetSpecFolder(API_SpecFolderID* specFolderID, IO::Location* location);

// --- Report ------------------------------------------------------------------------------------

// The variadic call behind ACAPI_WriteReport. The flag is an int: va_start
// after a parameter that default promotion changes (a bool) is undefined.
void ACAPI_WriteReportVarArgs(const GS::UniString& format, int withDial, ...);

// Writes the text to the report window, with an alert too when withDial is
// true. The host reads `format` as printf does ("%s" takes a const char*
// text in the system code page, "%d" an int, "%%" is a "%").
template <class... Arguments>
void ACAPI_WriteReport(const GS::UniString& format, bool withDial, Arguments... arguments) {
    ACAPI_WriteReportVarArgs(format, withDial ? 1 : 0, arguments...);
}
