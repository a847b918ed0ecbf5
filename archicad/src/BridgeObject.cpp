#include "BridgeObject.h"

#include <array>
#include <cstring>

#include "ACAPI/ACAPI.h"
#include "BrowserPalette.h"
#include "HandleOwner.h"
#include "HostText.h"
#include "ModuleResources.h"
#include "PreviewCapture.h"
#include "RenderingCommands.h"
#include "ResourceIds.h"
#include "tavro/PageBridge.h"

namespace {

constexpr const char* kHostNameAndVersion = "Archicad 28";
// The report reads its format as printf does: the error text, which may hold
// a "%" of its own, is only ever the argument.
constexpr const char* kTextAsItIs = "%s";
constexpr bool kWithAlert = true;

using Handler = void (*)(BrowserPalette& palette, const GS::Ref<JS::Base>& parameter);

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

// The host's StaticCast promises nothing for an object of another type, so
// the type is checked here and a mismatch raises the host's own exception.
template <class T>
GS::Ref<T> CheckedCast(const GS::Ref<JS::Base>& value) {
    if (!value.IsNull() && dynamic_cast<T*>(value.Get()) == nullptr) throw GS::ClassCastException();
    return GS::StaticCast<T>(value);
}

}  // namespace

void RegisterBridgeObject(BrowserPalette& palette) {
    GS::Ref<JS::Object> object(new JS::Object(FromUtf8(tavro::kArchicadBridgeObject)));
    for (const BridgeFunction& function : kBridgeFunctions) {
        BrowserPalette* target = &palette;
        const Handler handler = function.handler;
        object->AddItem(GS::Ref<JS::Function>(new JS::Function(
            FromUtf8(function.name), [target, handler](GS::Ref<JS::Base> parameter) -> GS::Ref<JS::Base> {
                handler(*target, parameter);
                return GS::Ref<JS::Base>(new JS::Value(true));
            })));
    }
    palette.GetBrowser().RegisterAsynchJSObject(object);
}

GS::UniString GetArgumentText(const GS::Ref<JS::Base>& parameter) {
    const GS::Ref<JS::Value> value = CheckedCast<JS::Value>(parameter);
    if (value.IsNull()) return GS::UniString();
    return value->GetType() == JS::Value::STRING ? value->GetString() : GS::UniString();
}

std::optional<GS::Array<GS::UniString>> GetArgumentTextList(const GS::Ref<JS::Base>& parameter) {
    const GS::Ref<JS::Array> array = CheckedCast<JS::Array>(parameter);
    if (array.IsNull()) return std::nullopt;
    GS::Array<GS::UniString> texts;
    for (const GS::Ref<JS::Base>& item : array->GetItemArray()) {
        const GS::Ref<JS::Value> value = CheckedCast<JS::Value>(item);
        // An empty item raises the reference's NullReferenceException here.
        const GS::UniString text = value->GetString();
        texts.Push(FromUtf8(ToUtf8(text)));
    }
    return texts;
}

bool ArgumentItemIsText(const GS::Ref<JS::Base>& parameter, UIndex index) {
    const GS::Ref<JS::Array> array = CheckedCast<JS::Array>(parameter);
    if (array.IsNull() || index >= array->GetItemArray().GetSize()) return false;
    const GS::Ref<JS::Value> value = CheckedCast<JS::Value>(array->GetItemArray()[index]);
    return !value.IsNull() && value->GetType() == JS::Value::STRING;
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
    HandleOwner data(RSLoadResource_ParamAdapter(ResourceType("DATA"), ResourceModule(), kClientVersionDataId));
    if (data.Get() != nullptr)
        version.Append(*data.Get(), static_cast<USize>(BMGetHandleSize(data.Get())), CC_Default);
    return version;
}

void ReportHandlerError(const std::string& context, const std::exception& error) {
    const std::string text = tavro::ComposeErrorText(context, error);
    ACAPI_WriteReport(FromUtf8(kTextAsItIs), kWithAlert, text.c_str());
}
