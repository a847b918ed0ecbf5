#include "StdAfx.h"

#include "PaletteJSProvider.h"

#include <string_view>

#include "HostRegistration.h"
#include "PreviewCapture.h"
#include "RenderingCommands.h"
#include "tavro/PageBridge.h"

namespace WebPalette {
namespace {

// ASCII only: the locale's tolower would fold differently per user (a Turkish
// "I" is not an "i") and could let a non-ASCII letter pass for a name.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

using Handler = void (*)(const CPaletteJSProvider&, const Arguments&);

struct Route {
    const char* name;
    Handler handler;
};

// Compared in this order; the first match runs. updatePlantAssociations is
// registered in the page but has no handler.
const Route kRoutes[] = {
    {tavro::kSetRenderingsFolder, SetRenderingsFolder},
    {tavro::kOpenRenderingsFolder, OpenRenderingsFolder},
    {tavro::kGetPreviewImage, [](const CPaletteJSProvider& p, const Arguments&) { GetPreviewImage(p); }},
    {tavro::kSaveRenderedImage, SaveRenderedImage},
    {tavro::kSaveRenderingAs, SaveRenderingAs},
    {tavro::kOpenUrlExternalBrowser, OpenUrlExternalBrowser},
    {tavro::kRegisterAppRequest, [](const CPaletteJSProvider& p, const Arguments&) { SendHostRegistration(p); }},
};

}  // namespace

void CPaletteJSProvider::OnInit(IInitContext* context) {
    fWebFrame = context->GetWebFrame();
    context->AddExecute(TXString(tavro::kRegistrationScript));
    // Sync: the host hands every call over on its main thread, the only one
    // from which the SDK may be called.
    for (const char* function : tavro::kVectorworksBridgeFunctions)
        context->AddFunctionSync(TXString(std::string(tavro::kVectorworksBridgeObject) + "." + function));
}

// The context lets a handler call back into the page; the handlers answer by
// scripts only.
void CPaletteJSProvider::OnFunction(const TXString& name, const Arguments& args,
                                    VectorWorks::UI::IJSFunctionCallbackContext* /*context*/) {
    const std::string fullName = name.GetStdString();
    const size_t dot = fullName.find('.');
    // The object's name before the first dot is not looked at.
    const std::string function = dot == std::string::npos ? std::string() : fullName.substr(dot + 1);
    for (const Route& route : kRoutes) {
        if (EqualsIgnoringCase(function, route.name)) {
            route.handler(*this, args);
            return;
        }
    }
}

void CPaletteJSProvider::RunScript(const std::string& utf8Script) const { RunHostScript(TXString(utf8Script)); }

void CPaletteJSProvider::RunHostScript(const TXString& script) const {
    if (fWebFrame != nullptr) fWebFrame->ExecuteJavaScript(script);
}

void CPaletteJSProvider::ReportHandlerError(std::string context, const std::exception& error) const {
    RunScript(tavro::MakeDomainErrorEventScript(tavro::ComposeErrorText(context, error)));
}

}  // namespace WebPalette
