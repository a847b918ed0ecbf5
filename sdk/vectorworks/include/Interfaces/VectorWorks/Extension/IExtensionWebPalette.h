#pragma once
// A web palette extension: a dockable palette showing a page, and the
// JavaScript provider that bridges the page to the plug-in.

#include <vector>

#include "Interfaces/VectorWorks/Extension/IExtension.h"
#include "Interfaces/VectorWorks/UI/IWebBrowserDlg.h"
#include "Kernel/Core/MCGeometry.h"
#include "json/nlohmann/json.hpp"

namespace VectorWorks {
namespace Extension {

// {8F7B5F97-E009-43A5-866C-B805D6698FF9}
static const VWGroupID GROUPID_ExtensionWebPalettes = {0x8F7B5F97, 0xE009, 0x43A5, {0x86, 0x6C, 0xB8, 0x05, 0xD6, 0x69, 0x8F, 0xF9}};

class DYNAMIC_ATTRIBUTE IExtensionWebPalette : public IExtension {
public:
    virtual TXString VCOM_CALLTYPE GetTitle() = 0;
    virtual TXString VCOM_CALLTYPE GetInfoText() { return TXString(); }
    virtual TXString VCOM_CALLTYPE GetInitialURL() = 0;
    // true when the palette gives its size on first show.
    virtual bool VCOM_CALLTYPE GetInitialSize(ViewCoord& /*outCX*/, ViewCoord& /*outCY*/) { return false; }
    virtual bool VCOM_CALLTYPE GetMinimalSize(ViewCoord& /*outCX*/, ViewCoord& /*outCY*/) { return false; }
};

// The palette's web view: runs script text in its page.
class DYNAMIC_ATTRIBUTE IWebPaletteFrame {
public:
    virtual ~IWebPaletteFrame() {}

    virtual void ExecuteJavaScript(const TXString& code) = 0;
};

// {7F0F75CE-A669-4FCC-956D-4428A2714C6C}
static const TSinkIID IID_WebJavaScriptProvider = {0x7F0F75CE, 0xA669, 0x4FCC, {0x95, 0x6D, 0x44, 0x28, 0xA2, 0x71, 0x4C, 0x6C}};

class DYNAMIC_ATTRIBUTE IWebJavaScriptProvider : public IEventSink {
public:
    // Handed to the provider while the host prepares the page.
    class DYNAMIC_ATTRIBUTE IInitContext {
    public:
        virtual ~IInitContext() {}

        // The palette's frame, borrowed: it lives as long as the palette.
        virtual IWebPaletteFrame* GetWebFrame() = 0;
        virtual void AddExecute(const TXString& javaScriptCode) = 0;
        // The page gets a function under this full dotted name; its calls come
        // to OnFunction under the same name. AddFunction's calls arrive on the
        // host's JavaScript thread, AddFunctionSync's on its main thread, the
        // only one from which the SDK may be called.
        virtual void AddFunction(const TXString& name) = 0;
        virtual void AddFunctionSync(const TXString& name) = 0;
    };

    virtual void VCOM_CALLTYPE OnInit(IInitContext* context) = 0;
    // A page call with its arguments in order.
    virtual void VCOM_CALLTYPE OnFunction(const TXString& /*name*/, const std::vector<nlohmann::json>& /*args*/,
                                          VectorWorks::UI::IJSFunctionCallbackContext* /*context*/) {}
    virtual void VCOM_CALLTYPE OnPaletteVisibilityChange(bool /*visible*/, IWebPaletteFrame* /*frame*/) {}
};

}  // namespace Extension
}  // namespace VectorWorks
