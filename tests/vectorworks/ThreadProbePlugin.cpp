// A small Vectorworks plug-in for the simulated host's threads: its palette's
// provider registers one function with AddFunction and one with
// AddFunctionSync, and each call answers with a script saying whether it
// arrived on the thread the provider was initialised on (the host's UI thread).

#include <new>
#include <thread>

#include "VectorworksSDK.h"

namespace {

using namespace VectorWorks::Extension;

// The two ids differ only in the last digit of their first field; plugin_module_main tells the
// menu from the palette by comparing with them, so each must stay distinct.
constexpr VWIID kMenuId = {0x5D0F1E21, 0x7A44, 0x4C1B, {0x9B, 0x02, 0x11, 0x3E, 0x6A, 0x70, 0x2C, 0x81}};
constexpr VWIID kPaletteId = {0x5D0F1E22, 0x7A44, 0x4C1B, {0x9B, 0x02, 0x11, 0x3E, 0x6A, 0x70, 0x2C, 0x81}};

class Provider : public VCOMImmediateImpl<IWebJavaScriptProvider> {
public:
    // The thread this runs on becomes the reference for OnFunction, so the frame and the thread id
    // have to be stored before the page makes a call.
    void VCOM_CALLTYPE OnInit(IInitContext* context) override {
        frame_ = context->GetWebFrame();
        initThread_ = std::this_thread::get_id();
        context->AddFunction("probe.async");
        context->AddFunctionSync("probe.sync");
    }
    // Both registered functions end here, and neither the name nor the arguments are looked at:
    // the answer depends on the calling thread alone.
    void VCOM_CALLTYPE OnFunction(const TXString&, const std::vector<nlohmann::json>&,
                                  VectorWorks::UI::IJSFunctionCallbackContext*) override {
        frame_->ExecuteJavaScript(std::this_thread::get_id() == initThread_ ? "ui thread" : "other thread");
    }

private:
    IWebPaletteFrame* frame_ = nullptr;
    std::thread::id initThread_;
};

class Palette : public VCOMImmediateImpl<IExtensionWebPalette> {
public:
    const TXString& VCOM_CALLTYPE GetUniversalName() override { return name_; }
    Sint32 VCOM_CALLTYPE GetVersion() override { return 1; }
    // Hands out the provider embedded in this palette, so it lives no longer than the palette
    // does. AddRef before the return gives the caller a reference of its own; an id other than the
    // provider's gets nullptr.
    IEventSink* VCOM_CALLTYPE QueryEventSink(const TSinkIID& iid) override {
        if (iid != IID_WebJavaScriptProvider) return nullptr;
        provider_.AddRef();
        return &provider_;
    }
    TXString VCOM_CALLTYPE GetTitle() override { return name_; }
    TXString VCOM_CALLTYPE GetInitialURL() override { return "about:blank"; }

private:
    TXString name_ = "ThreadProbePalette";
    Provider provider_;
};

class Sink : public VWFC::PluginSupport::VWMenu_EventSink {
public:
    explicit Sink(IVWUnknown* parent) : VWMenu_EventSink(parent) {}
    void DoInterface() override { gSDK->SetWebPaletteVisibility(kPaletteId, true); }
};

const VWFC::PluginSupport::SMenuDef kMenu = {
    EMenuEnableFlags::None, EMenuEnableFlags::None, {"Probe", "title"}, {"Probe", "category"}, {"Probe", "help"},
    1, 0, 0, nullptr};

class Menu : public VWFC::PluginSupport::VWExtensionMenu {
public:
    explicit Menu(CallBackPtr cbp) : VWExtensionMenu(cbp, kMenu) {}
    const TXString& VCOM_CALLTYPE GetUniversalName() override { return name_; }
    Sint32 VCOM_CALLTYPE GetVersion() override { return 1; }

protected:
    IMenuEventSink* CreateMenuEventSink(IVWUnknown* parent) override { return new Sink(parent); }

private:
    TXString name_ = "ThreadProbeMenu";
};

}  // namespace

const char* DefaultPluginVWRIdentifier() { return "ThreadProbe"; }

extern "C" Sint32 GS_EXTERNAL_ENTRY plugin_module_ver() { return SDK_VERSION; }

// Each entry binds the module to the host first, then acts on the action; one that matches no
// branch changes nothing and reports no error.
extern "C" Sint32 GS_EXTERNAL_ENTRY plugin_module_main(Sint32 action, void* moduleInfo, const VWIID& iid,
                                                       IVWUnknown*& inOutInterface, CallBackPtr cbp) {
    ::GS_InitializeVCOM(cbp);
    if (action == kVCOMRegisterInterfaces) {
        ::GS_VWRegisterInterface(kMenuId, GROUPID_ExtensionMenu, moduleInfo);
        ::GS_VWRegisterInterface(kPaletteId, GROUPID_ExtensionWebPalettes, moduleInfo);
    } else if (action == kVCOMQueryInterface) {
        // Converting to the extension interface first makes the stored IVWUnknown* the base of
        // that interface. An iid matching neither id leaves inOutInterface as it came in.
        if (iid == kMenuId) inOutInterface = static_cast<IExtensionMenu*>(new Menu(cbp));
        if (iid == kPaletteId) inOutInterface = static_cast<IExtensionWebPalette*>(new Palette);
    } else if (action == kVCOMReleaseInterface) {
        // Goes back from the interface to the concrete class created by the query branch, so that
        // delete gets the object that new returned; a failed cast gives null, which delete
        // ignores.
        if (iid == kMenuId) delete dynamic_cast<Menu*>(inOutInterface);
        if (iid == kPaletteId) delete dynamic_cast<Palette*>(inOutInterface);
        // Cleared so that the caller is not left with a pointer to the deleted object.
        inOutInterface = nullptr;
        return kVCOMError_NoInstance;
    }
    return kVCOMError_NoError;
}
