// The API library linked into every add-on: it fills the entry record,
// keeps the host's function table and context, and forwards the add-on's
// calls to the host.

#include <cstdarg>
#include <cstring>

#include "ACAPI/HostInterface.h"

namespace {

API_HostFunctionTable hostTable{};
bool connected = false;
API_HostContext hostContext = nullptr;

API_AddonType DescribeEntry(API_EnvirParams* envir) { return connected ? DescribeAddOn(envir) : APIAddon_Unknown; }
GSErrCode RegisterEntry() { return connected ? RegisterMenus() : APIERR_GENERAL; }

GSErrCode InitializeEntry(API_HostContext context) {
    if (!connected) return APIERR_GENERAL;
    hostContext = context;
    return InitializeAddOn();
}

GSErrCode ReleaseEntry() {
    if (!connected) return APIERR_GENERAL;
    const GSErrCode result = ReleaseAddOn();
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
    record->describe = &DescribeEntry;
    record->registerInterface = &RegisterEntry;
    record->initialize = &InitializeEntry;
    record->release = &ReleaseEntry;
    record->apiVersion = API_Version;
    return NoError;
}

extern "C" ACSDK_EXPORT GSErrCode SetImportedFuncAddrs(const API_HostFunctionTable* table) {
    if (table == nullptr) return APIERR_GENERAL;
    std::memcpy(&hostTable, table, sizeof hostTable);
    connected = true;
    return NoError;
}

GSErrCode ACAPI_CallBySelector(UInt32 selector, void* param1, void* param2) {
    return Forward([&] { return hostTable.callBySelector(hostContext, selector, param1, param2); });
}

GSErrCode ACAPI_RegisterMenu(Int16 menuStrResID, Int16 promptStrResID, Int32 position, GSFlags flags) {
    return Forward([&] { return hostTable.registerMenu(hostContext, menuStrResID, promptStrResID, position, flags); });
}

GSErrCode ACAPI_InstallMenuHandler(Int16 menuStrResID, APIMenuCommandProc* handler) {
    return Forward([&] { return hostTable.installMenuHandler(hostContext, menuStrResID, handler); });
}

GSErrCode ACAPI_RegisterPalette(Int32 referenceID, APIPaletteControlCallBackProc* callback, GSFlags enableFlags,
                                const GS::Guid& guid) {
    return Forward([&] { return hostTable.registerPalette(hostContext, referenceID, callback, enableFlags, &guid); });
}

GSErrCode ACAPI_CatchProjectEvent(GSFlags eventMask, APIProjectEventHandlerProc* handler) {
    return Forward([&] { return hostTable.catchProjectEvent(hostContext, eventMask, handler); });
}

GSErrCode ACAPI_KeepInMemory(bool keepIn) {
    return Forward([&] { return hostTable.keepInMemory(hostContext, keepIn); });
}

GSErrCode ACAPI_WriteReportVarArgs(const GS::UniString& format, int withDialog, ...) {
    if (!connected) return APIERR_GENERAL;
    const GS::UniString::CStr utf8Format = format.ToCStr();
    std::va_list arguments;
    va_start(arguments, withDialog);
    const GSErrCode result = hostTable.writeReport(hostContext, utf8Format.Get(), withDialog != 0, arguments);
    va_end(arguments);
    return result;
}
