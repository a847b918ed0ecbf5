#pragma once
// The framework classes a plug-in is built on: the module binding of every
// entry call, host objects by identifier, resource strings, and the menu
// extension with its event sink.

#include "vwsdk/Extensions.h"
#include "vwsdk/Host.h"

namespace VWFC {

// Defined by the plug-in: its resource package is "<name>/..." beside it.
const char* PluginModuleName();

namespace PluginSupport {

inline constexpr Sint32 kModuleVersion = 3000;
inline constexpr const char* kMainPartition = "VWMainPartition";

// Every plugin_module_main call starts here: drops what an earlier call
// cached, then binds anew (service table, memory partition, callback, main
// SDK interface).
void BindModule(CallBackPtr callback);
// plugin_module_deinit: releases the cached host interfaces once each.
void UnbindModule();

}  // namespace PluginSupport

// Valid after the module is bound.
CallBackPtr HostCallback();
IVWServiceTable* Services();
ISDK* SDK();

// A host object with one reference for the caller, or empty when the host
// makes none.
template <class T>
VCOMPtr<T> MakeHostObject(const VWIID& iid) {
    IVWUnknown* object = nullptr;
    if (Services() == nullptr || Services()->MakeObject(iid, &object) != 0 || object == nullptr)
        return VCOMPtr<T>();
    return VCOMPtr<T>::Adopt(static_cast<T*>(object));
}

// The text under key in "<module>/Strings/<set>.vwstrings" beside the
// plug-in; empty when the file or the key is missing. The file holds lines
// "key=value" (UTF-8, the value taken verbatim to the line end; lines
// starting with "#" are comments).
TXString GetResourceString(const char* set, const char* key);

struct TXResStr {
    const char* set;
    const char* key;
};

namespace PluginSupport {

// The record a menu extension is built from.
struct SMenuDef {
    Uint16 flags[2];
    TXResStr title;
    TXResStr category;
    TXResStr helpText;
    Uint16 versions[3];
    const char* chunkText;
};
struct SMenuChunkDef {
    TXResStr text;
};

class VWMenu_EventSink;

// Reports the record's texts (read once, at construction), creates the event
// sink on the host's first query and keeps it until the extension's last
// reference is released.
class VWExtensionMenu : public VCOMImmediateImpl<IExtensionMenu> {
public:
    VWExtensionMenu(CallBackPtr callback, const SMenuDef& definition, const SMenuChunkDef* chunks,
                    Sint32 chunkCount);
    ~VWExtensionMenu() override;

    IEventSink* QueryEventSink(const TSinkIID& iid) override;
    TXString GetTitle() override { return fTitle; }
    TXString GetCategory() override { return fCategory; }
    TXString GetHelpText() override { return fHelpText; }
    void GetFlags(Uint16& outFirst, Uint16& outSecond) override;
    void GetVersions(Uint16& outCreated, Uint16& outModified, Uint16& outRetired) override;
    TXString GetChunkText(Sint32 chunkIndex) override;

    virtual VWMenu_EventSink* CreateMenuEventSink(IVWUnknown* parent) = 0;

protected:
    // Lets go of the cached sink, then does the template's work.
    void OnRefCountZero() override;

private:
    void DropEventSink();

    const SMenuDef& fDefinition;
    TXString fTitle;
    TXString fCategory;
    TXString fHelpText;
    TXString fChunkText;
    VWMenu_EventSink* fEventSink = nullptr;  // one reference, held by the extension
};

// Knows its extension; runs the command when the host sends the do-command
// message. The extension owns the sink, so the sink's pointer back to it is
// not counted: a counted one would keep the extension's count above zero for
// as long as the extension keeps the sink, and its last reference would never
// go.
class VWMenu_EventSink : public VCOMImpl<IMenuEventSink> {
public:
    explicit VWMenu_EventSink(IVWUnknown* parent);

    Sint32 HandleMessage(Sint32 message, void* context) override;
    virtual void DoInterface() = 0;

    const TXString& GetUniversalName() const { return fUniversalName; }

protected:
    // The context of the message being handled; show-palette passes it on.
    void* MenuContext() const { return fMenuContext; }
    // Null once the extension let go of the sink.
    IVWUnknown* Extension() const { return fExtension; }

private:
    friend class VWExtensionMenu;
    void SetUniversalName(const TXString& name) { fUniversalName = name; }
    // The extension lets go of the sink; a host still holding the sink must
    // not reach the extension through it.
    void ForgetParent() { fExtension = nullptr; }

    IVWUnknown* fExtension = nullptr;  // borrowed from the owning extension
    TXString fUniversalName;
    void* fMenuContext = nullptr;
};

}  // namespace PluginSupport
}  // namespace VWFC
