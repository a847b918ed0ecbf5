#pragma once
// The Vectorworks side of the page bridge: defines tavroIntegrator and its
// functions in the page, hands each page call to its handler by name, and
// runs every script the handlers send back.

#include "StdAfx.h"

#include <exception>
#include <string>
#include <vector>

namespace WebPalette {

using Arguments = std::vector<nlohmann::json>;

class CPaletteJSProvider : public VCOMImmediateImpl<VectorWorks::Extension::IWebJavaScriptProvider> {
public:
    CPaletteJSProvider() = default;
    ~CPaletteJSProvider() override = default;

    // IWebJavaScriptProvider
    void VCOM_CALLTYPE OnInit(IInitContext* context) override;
    void VCOM_CALLTYPE OnFunction(const TXString& name, const Arguments& args,
                                  VectorWorks::UI::IJSFunctionCallbackContext* context) override;

    // Runs the script in the page. A call that arrives before the host told
    // the provider its palette's frame still does its work; its scripts have
    // nowhere to go and are dropped.
    void RunScript(const std::string& utf8Script) const;
    // The same for a script already in the host's string form (a preview's,
    // a hundred megabytes, is made so without a UTF-8 copy).
    void RunHostScript(const TXString& script) const;

    // The DomainError event for a failed handler.
    void ReportHandlerError(std::string context, const std::exception& error) const;

    // The one place a handler's failures are caught: standard exceptions
    // become a DomainError event with the handler's context text.
    template <class Work>
    void RunHandler(const char* context, Work&& work) const {
        try {
            work();
        } catch (const std::exception& error) {
            ReportHandlerError(context, error);
        }
    }

private:
    VectorWorks::Extension::IWebPaletteFrame* fWebFrame = nullptr;  // borrowed from the host
};

}  // namespace WebPalette
