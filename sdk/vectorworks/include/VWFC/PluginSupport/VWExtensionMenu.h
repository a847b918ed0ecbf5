#pragma once
// The framework's menu command extension and its event sink.
//
// Ownership: the extension owns its event sink. It makes the sink on the
// host's first sink query, and the reference the sink is made with is the one
// that query hands out; later queries hand out the same sink without another.
// The sink counts its parent extension for as long as it has references, so
// the extension's count cannot reach zero while the host holds the sink; when
// the host lets go of the sink the parent is released, and when the
// extension's own count reaches zero it destroys the sink.

#include "Interfaces/VectorWorks/Extension/IExtensionMenu.h"
#include "Kernel/Core/MCResources.h"
#include "VWFC/PluginSupport/VWExtensions.h"

namespace VWFC {
namespace PluginSupport {

using namespace VectorWorks::Extension;

class VWExtensionMenu;

class VWMenu_EventSink : public VCOMImpl<IMenuEventSink> {
public:
    VWMenu_EventSink(IVWUnknown* parent);
    virtual ~VWMenu_EventSink();

    void SetUniversalName(const TXString& name);

public:
    // The command itself, run for the host's do-interface message.
    virtual void DoInterface();

    // What Execute answers the do-interface message with; 0 unless set.
    Sint32 GetResult() const;
    void SetResult(Sint32 result);
    void SetMenuChunkInfo(MenuChunkInfo* pMenuChunkInfo);

    // IMenuEventSink
    virtual Sint32 VCOM_CALLTYPE Execute(MenuMessage* message);

protected:
    TXString fUnivName;
    MenuChunkInfo* fpMenuChunkInfo;  // the message being handled
    Sint32 fResult;

private:
    friend class VWExtensionMenu;
    // The extension is destroyed before its count reached zero (a release
    // request out of turn): a sink nobody holds goes with it; one the host
    // still holds stays, no longer pointing at the extension.
    void OwnerDestroyed();
};

// The record a menu command is made from.
struct SMenuDef {
    EMenuEnableFlags fNeeds;
    EMenuEnableFlags fNeedsNot;
    SResString fTitle;
    SResString fCategory;
    SResString fHelpText;
    Sint16 fVersionCreated;
    Sint16 fVersionModified;
    Sint16 fVersionRetired;
    const char* fOverrideHelpID;
};

// One item of a command with several; the stand-in supports commands without items only.
struct SMenuChunkDef {
    SResString fItemText;
    SResString fHelpText;
    const char* fOverrideHelpID;
};

// Reports the record's values; its texts are looked up once, at construction.
class VWExtensionMenu : public VCOMImmediateImpl<IExtensionMenu> {
public:
    VWExtensionMenu(CallBackPtr cbp, const SMenuDef& menuDef, const SMenuChunkDef* arrMenuChunks = nullptr,
                    EMenuChunkType chunkType = eMenuChunkType_Regular);
    virtual ~VWExtensionMenu();

    // IExtensionMenu
    virtual const TXString& VCOM_CALLTYPE GetTitle();
    virtual const TXString& VCOM_CALLTYPE GetCategory();
    virtual const TXString& VCOM_CALLTYPE GetHelpText();
    virtual const TXString& VCOM_CALLTYPE GetOverrideHelpID(size_t chunkIndex = size_t(-1));
    virtual void VCOM_CALLTYPE GetNeedsFlags(EMenuEnableFlags& outNeeds, EMenuEnableFlags& outNeedsNot);
    virtual void VCOM_CALLTYPE GetVersionInfo(Sint16& outCreated, Sint16& outModified, Sint16& outRetired);

    // IExtension
    virtual IEventSink* VCOM_CALLTYPE QueryEventSink(const TSinkIID& iid);

protected:
    // Destroys the event sink.
    virtual void OnRefCountZero();
    // A new sink for parent (the extension itself), or null.
    virtual IMenuEventSink* CreateMenuEventSink(IVWUnknown* parent) = 0;

private:
    CallBackPtr fCBP;
    EMenuEnableFlags fNeeds;
    EMenuEnableFlags fNeedsNot;
    Sint16 fVersionCreated;
    Sint16 fVersionModified;
    Sint16 fVersionRetired;
    TXString fstrTitle;
    TXString fstrHelp;
    TXString fstrCategory;
    TXString fstrOverrideHelpID;
    IMenuEventSink* fEventSink;
};

}  // namespace PluginSupport
}  // namespace VWFC
