/*
 * Connects the page's JavaScript to the add-on in both directions. A table pairs each function
 * name with a handler; RegisterBridgeObject wraps every pair in a JS function bound to one palette
 * and hands the finished object to that palette's browser. In the other direction, RunPageScript
 * executes text in the page, which SendHostRegistration uses to fill the session storage. Errors
 * caught by RunHandler end in ReportHandlerError, which shows them through the host's report.
 */
#include "BridgeObject.h"

#include <array>
#include <cstring>

#include "APIEnvir.h"
#include "ACAPinc.h"

#include "BrowserPalette.h"
#include "HandleOwner.h"
#include "HostText.h"
#include "RS.hpp"
#include "PreviewCapture.h"
#include "RenderingCommands.h"
#include "ResourceIds.hpp"
#include "tavro/PageBridge.h"

namespace {

constexpr const char* kHostNameAndVersion = "Archicad 28";
constexpr bool kWithAlert = true;

// The report reads its format as printf does, so the text goes in as a
// format that says only itself: every "%" doubled. No 8-bit argument is
// passed, whose character code the host's "%s" would decide.
GS::UniString LiteralFormat(const std::string& text) {
    // For example, "50% done" becomes "50%% done", which the report prints as "50% done" again.
    std::string format;
    format.reserve(text.size());
    for (char c : text) {
        format += c;
        if (c == '%') format += '%';
    }
    return FromUtf8(format);
}

using Handler = void (*)(BrowserPalette& palette, const GS::Ref<JS::Base>& parameter);

// The handler is a plain function pointer, so a lambda in the table must not capture anything.
struct BridgeFunction {
    const char* name;
    Handler handler;
};

// In the order the functions are added to ACAPI.
const std::array<BridgeFunction, 7> kBridgeFunctions = {{
    {tavro::kGetPreviewImage, [](BrowserPalette& palette, const GS::Ref<JS::Base>&) { CapturePreview(palette); }},
    {tavro::kSaveRenderedImage, SaveRenderedImage},
    {tavro::kSaveRenderingAs, SaveRenderingAs},
    {tavro::kSetRenderingsFolder, SetRenderingsFolder},
    {tavro::kOpenRenderingsFolder, OpenRenderingsFolder},
    {tavro::kOpenUrlExternalBrowser, OpenUrlExternalBrowser},
    {tavro::kRegisterAppRequest, [](BrowserPalette& palette, const GS::Ref<JS::Base>&) { SendHostRegistration(palette); }},
}};

}  // namespace

void RegisterBridgeObject(BrowserPalette& palette) {
    GS::Ref<JS::Object> object(new JS::Object(FromUtf8(tavro::kArchicadBridgeObject)));
    for (const BridgeFunction& function : kBridgeFunctions) {
        // The lambda keeps copies of this pointer and of the handler, as both locals end with the
        // loop pass. The palette itself is not kept alive by it and must outlive every call from
        // the page.
        BrowserPalette* target = &palette;
        const Handler handler = function.handler;
        object->AddItem(GS::Ref<JS::Function>(new JS::Function(
            FromUtf8(function.name), [target, handler](GS::Ref<JS::Base> parameter) -> GS::Ref<JS::Base> {
                handler(*target, parameter);
                // Says only that the handler returned. CapturePreview, for one, returns normally
                // after reporting an error, so true is no sign of success.
                return GS::Ref<JS::Base>(new JS::Value(true));
            })));
    }
    palette.GetBrowser().RegisterAsynchJSObject(object);
}

void RunPageScript(BrowserPalette& palette, const std::string& script) {
    palette.GetBrowser().ExecuteJS(FromUtf8(script));
}

void SendHostRegistration(BrowserPalette& palette) {
    using tavro::Storage;
    RunPageScript(palette, tavro::MakeStorageScript(Storage::kSessionStorage, tavro::kParentAppVersionKey,
                                                    kHostNameAndVersion));
    RunPageScript(palette, tavro::MakeStorageScript(Storage::kSessionStorage, tavro::kParentAppOSKey, PlatformName()));
    RunPageScript(palette, tavro::MakeStorageScript(Storage::kSessionStorage, tavro::kClientVersionKey,
                                                    ToUtf8(LoadClientVersion())));
}

GS::UniString LoadClientVersion() {
    GS::UniString version;
    // The owner frees the handle on return, after its bytes have been appended to version.
    HandleOwner data(RSLoadResource('DATA', ACAPI_GetOwnResModule(), ID_CLIENT_VERSION));
    // The bytes of the version file the build writes: UTF-8 text.
    if (data.Get() != nullptr)
        version.Append(*data.Get(), static_cast<USize>(BMGetHandleSize(data.Get())), CC_UTF8);
    return version;
}

void ReportHandlerError(const std::string& context, const std::exception& error) {
    const std::string text = tavro::ComposeErrorText(context, error);
    ACAPI_WriteReport(LiteralFormat(text), kWithAlert);
}
