// The API library linked into every add-on (the kit's ACAP_STAT): it opens
// the add-on's resources when the library is loaded, fills the entry record,
// keeps the host's function table and context, and forwards the add-on's
// calls to the host.

#include <cstdarg>
#include <cstring>

#include "ACAPIHostInterface.hpp"
#include "RS.hpp"

extern "C" ACSDK_EXPORT GSErrCode GetExportedFuncAddrs(API_EntryRecord* record);

namespace {

API_HostFunctionTable hostTable{};
bool connected = false;
API_HostContext hostContext = nullptr;

// The counterpart of the kit's DLL start-up code: the resources are open from
// the library's load to its unload.
struct ResourceModule {
    ResourceModule() : id(RSInitModuleImageCache(reinterpret_cast<GSResModule>(&GetExportedFuncAddrs))) {}
    ~ResourceModule() { RSRemoveModuleImageCache(id); }
    GSResModule id;
} ownResources;

// Before the host has handed over its table the add-on is not asked anything.
API_AddonType CheckEnvironmentEntry(API_EnvirParams* envirParams) {
    return connected ? CheckEnvironment(envirParams) : APIAddon_DontRegister;
}
GSErrCode RegisterInterfaceEntry() { return connected ? RegisterInterface() : APIERR_GENERAL; }

GSErrCode InitializeEntry(API_HostContext context) {
    if (!connected) return APIERR_GENERAL;
    hostContext = context;
    return Initialize();
}

GSErrCode FreeDataEntry() {
    if (!connected) return APIERR_GENERAL;
    const GSErrCode result = FreeData();
    hostContext = nullptr;
    return result;
}

template <class Call>
GSErrCode Forward(Call call) {
    return connected ? call() : APIERR_GENERAL;
}

}  // namespace

extern "C" ACSDK_EXPORT GSErrCode GetExportedFuncAddrs(API_EntryRecord* record) {
    if (record == nullptr) return APIERR_GENERAL;
    std::memset(record, 0, sizeof *record);
    record->version = API_EntryRecordVersion;
    record->checkEnvironment = &CheckEnvironmentEntry;
    record->registerInterface = &RegisterInterfaceEntry;
    record->initialize = &InitializeEntry;
    record->freeData = &FreeDataEntry;
    record->apiVersion = API_Version;
    return NoError;
}

extern "C" ACSDK_EXPORT GSErrCode SetImportedFuncAddrs(const API_HostFunctionTable* table) {
    if (table == nullptr) return APIERR_GENERAL;
    std::memcpy(&hostTable, table, sizeof hostTable);
    connected = true;
    return NoError;
}

// --- Add-on lifetime -----------------------------------------------------------------

GSResModule ACAPI_GetOwnResModule() { return ownResources.id; }

void ACAPI_KeepInMemory(bool keepIn) {
    if (connected) hostTable.keepInMemory(hostContext, keepIn);
}

// --- Menu items ----------------------------------------------------------------------

GSErrCode ACAPI_MenuItem_RegisterMenu(short menuStrResID, short promptStrResID, APIMenuCodeID menuPosCode,
                                      GSFlags menuFlags) {
    return Forward([&] { return hostTable.registerMenu(hostContext, menuStrResID, promptStrResID, menuPosCode, menuFlags); });
}

GSErrCode ACAPI_MenuItem_InstallMenuHandler(short menuStrResID, APIMenuCommandProc* handlerProc) {
    return Forward([&] { return hostTable.installMenuHandler(hostContext, menuStrResID, handlerProc); });
}

// The item's text is neither read nor changed by this stand-in.
GSErrCode ACAPI_MenuItem_GetMenuItemFlags(const API_MenuItemRef* menuItemRef, GSFlags* itemFlags, GS::UniString*) {
    return Forward([&] { return hostTable.getMenuItemFlags(hostContext, menuItemRef, itemFlags); });
}

GSErrCode ACAPI_MenuItem_SetMenuItemFlags(const API_MenuItemRef* menuItemRef, GSFlags* itemFlags, GS::UniString*) {
    return Forward([&] { return hostTable.setMenuItemFlags(hostContext, menuItemRef, itemFlags); });
}

// --- Modeless palettes and notifications ------------------------------------------------

GSErrCode ACAPI_RegisterModelessWindow(Int32 referenceID, APIPaletteControlCallBackProc* callBackProc,
                                       GSFlags controlFlags, const API_Guid& paletteGuid) {
    return Forward([&] {
        return hostTable.registerModelessWindow(hostContext, referenceID, callBackProc, controlFlags, &paletteGuid);
    });
}

GSErrCode ACAPI_ProjectOperation_CatchProjectEvent(GSFlags eventTypes, APIProjectEventHandlerProc* handlerProc) {
    return Forward([&] { return hostTable.catchProjectEvent(hostContext, eventTypes, handlerProc); });
}

// --- Project, conversion, settings -----------------------------------------------------------

GSErrCode ACAPI_ProjectOperation_Save(const API_FileSavePars* fileSavePars, const API_SavePars_Picture* formatPars) {
    return Forward([&] { return hostTable.savePicture(hostContext, fileSavePars, formatPars); });
}

GSErrCode ACAPI_Conversion_ConvertMimePicture(API_MimePicture* mimePicture) {
    return Forward([&] { return hostTable.convertMimePicture(hostContext, mimePicture); });
}

GSErrCode ACAPI_ProjectSettings_GetSpecFolder(API_SpecFolderID* specFolderID, IO::Location* location) {
    return Forward([&] { return hostTable.getSpecFolder(hostContext, specFolderID, location); });
}

// --- Report ------------------------------------------------------------------------------------

void ACAPI_WriteReportVarArgs(const GS::UniString& format, int withDial, ...) {
    if (!connected) return;
    std::va_list arguments;
    va_start(arguments, withDial);
    hostTable.writeReport(hostContext, &format, withDial != 0, arguments);
    va_end(arguments);
}
