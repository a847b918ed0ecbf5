#include <utility>

#include "vwsdk/VWFC.h"

namespace VWFC::PluginSupport {
namespace {

TXString Load(const TXResStr& resource) { return GetResourceString(resource.set, resource.key); }

}  // namespace

// --- VWExtensionMenu ---------------------------------------------------------

VWExtensionMenu::VWExtensionMenu(CallBackPtr /*callback*/, const SMenuDef& definition,
                                 const SMenuChunkDef* /*chunks*/, Sint32 /*chunkCount*/)
    : fDefinition(definition),
      fTitle(Load(definition.title)),
      fCategory(Load(definition.category)),
      fHelpText(Load(definition.helpText)),
      fChunkText(definition.chunkText) {}

// Destroyed before its count reached zero (a release request out of turn):
// the cached sink still goes.
VWExtensionMenu::~VWExtensionMenu() { DropEventSink(); }

void VWExtensionMenu::OnRefCountZero() {
    DropEventSink();
    VCOMImmediateImpl::OnRefCountZero();
}

void VWExtensionMenu::DropEventSink() {
    if (VWMenu_EventSink* sink = std::exchange(fEventSink, nullptr)) {
        sink->ForgetParent();
        sink->Release();
    }
}

IEventSink* VWExtensionMenu::QueryEventSink(const TSinkIID& iid) {
    if (iid != IID_MenuEventSink) return nullptr;
    if (fEventSink == nullptr) {
        fEventSink = CreateMenuEventSink(this);
        if (fEventSink == nullptr) return nullptr;
        fEventSink->AddRef();
    }
    fEventSink->SetUniversalName(GetUniversalName());
    fEventSink->AddRef();
    return fEventSink;
}

void VWExtensionMenu::GetFlags(Uint16& outFirst, Uint16& outSecond) {
    outFirst = fDefinition.flags[0];
    outSecond = fDefinition.flags[1];
}

void VWExtensionMenu::GetVersions(Uint16& outCreated, Uint16& outModified, Uint16& outRetired) {
    outCreated = fDefinition.versions[0];
    outModified = fDefinition.versions[1];
    outRetired = fDefinition.versions[2];
}

TXString VWExtensionMenu::GetChunkText(Sint32 /*chunkIndex*/) { return fChunkText; }

// --- VWMenu_EventSink --------------------------------------------------------

VWMenu_EventSink::VWMenu_EventSink(IVWUnknown* parent) : fExtension(parent) {}

Sint32 VWMenu_EventSink::HandleMessage(Sint32 message, void* context) {
    if (message == kMenuMessageDoCommand) {
        fMenuContext = context;
        DoInterface();
        fMenuContext = nullptr;
    }
    return 0;
}

}  // namespace VWFC::PluginSupport
