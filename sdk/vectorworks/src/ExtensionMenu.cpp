// The framework's menu command extension and its event sink.

#include "VectorworksSDK.h"

namespace VWFC {
namespace PluginSupport {

// --- VWExtensionMenu ---------------------------------------------------------

VWExtensionMenu::VWExtensionMenu(CallBackPtr cbp, const SMenuDef& menuDef, const SMenuChunkDef* /*arrMenuChunks*/,
                                 EMenuChunkType /*chunkType*/)
    : fCBP(cbp),
      fNeeds(menuDef.fNeeds),
      fNeedsNot(menuDef.fNeedsNot),
      fVersionCreated(menuDef.fVersionCreated),
      fVersionModified(menuDef.fVersionModified),
      fVersionRetired(menuDef.fVersionRetired),
      fEventSink(nullptr) {
    gCBP = fCBP;
    // Title, category and help text are looked up once, here, and the getters return these stored
    // texts. The lookup goes through gSDK, so the module must be bound first: with gSDK null,
    // TXResStr returns before asking the host.
    fstrTitle = TXResStr(menuDef.fTitle.fResNameWithoutPathOrExtension, menuDef.fTitle.fStringIdentifier);
    fstrCategory = TXResStr(menuDef.fCategory.fResNameWithoutPathOrExtension, menuDef.fCategory.fStringIdentifier);
    fstrHelp = TXResStr(menuDef.fHelpText.fResNameWithoutPathOrExtension, menuDef.fHelpText.fStringIdentifier);
    if (menuDef.fOverrideHelpID != nullptr) fstrOverrideHelpID = menuDef.fOverrideHelpID;
}

// Once OnRefCountZero has run, fEventSink is null and nothing is left to do. Otherwise
// OwnerDestroyed decides whether the sink dies with the extension or lives on for its remaining
// holders.
VWExtensionMenu::~VWExtensionMenu() {
    if (fEventSink == nullptr) return;
    if (auto* sink = dynamic_cast<VWMenu_EventSink*>(fEventSink)) {
        sink->OwnerDestroyed();
    }
    fEventSink = nullptr;
}

void VWExtensionMenu::OnRefCountZero() {
    // The host let go of the sink before its count could reach zero here:
    // nobody holds the sink any more.
    delete fEventSink;
    // The extension outlives its last reference until the host destroys it, so null keeps the
    // destructor off the deleted sink and lets a later query create a new one.
    fEventSink = nullptr;
    VCOMImmediateImpl<IExtensionMenu>::OnRefCountZero();
}

IEventSink* VWExtensionMenu::QueryEventSink(const TSinkIID& iid) {
    if (iid != IID_MenuEventSink) return nullptr;
    if (fEventSink == nullptr) {
        fEventSink = this->CreateMenuEventSink(this);
        if (fEventSink != nullptr) {
            // The reference this first query hands out.
            fEventSink->AddRef();
            // SetUniversalName belongs to VWMenu_EventSink, so a sink of another class is handed
            // out without the name.
            if (auto* sink = dynamic_cast<VWMenu_EventSink*>(fEventSink)) sink->SetUniversalName(GetUniversalName());
        }
    }
    return fEventSink;
}

const TXString& VWExtensionMenu::GetTitle() { return fstrTitle; }
const TXString& VWExtensionMenu::GetCategory() { return fstrCategory; }
const TXString& VWExtensionMenu::GetHelpText() { return fstrHelp; }
// A command without items: the same for the command and for every item.
const TXString& VWExtensionMenu::GetOverrideHelpID(size_t /*chunkIndex*/) { return fstrOverrideHelpID; }

void VWExtensionMenu::GetNeedsFlags(EMenuEnableFlags& outNeeds, EMenuEnableFlags& outNeedsNot) {
    outNeeds = fNeeds;
    outNeedsNot = fNeedsNot;
}

void VWExtensionMenu::GetVersionInfo(Sint16& outCreated, Sint16& outModified, Sint16& outRetired) {
    outCreated = fVersionCreated;
    outModified = fVersionModified;
    outRetired = fVersionRetired;
}

// --- VWMenu_EventSink --------------------------------------------------------

VWMenu_EventSink::VWMenu_EventSink(IVWUnknown* parent)
    : VCOMImpl<IMenuEventSink>(parent), fpMenuChunkInfo(nullptr), fResult(0) {}

VWMenu_EventSink::~VWMenu_EventSink() {}

void VWMenu_EventSink::SetUniversalName(const TXString& name) { fUnivName = name; }

void VWMenu_EventSink::DoInterface() {}

Sint32 VWMenu_EventSink::GetResult() const { return fResult; }
void VWMenu_EventSink::SetResult(Sint32 result) { fResult = result; }
void VWMenu_EventSink::SetMenuChunkInfo(MenuChunkInfo* pMenuChunkInfo) { fpMenuChunkInfo = pMenuChunkInfo; }

// Other messages answer 0 without running the command. The chunk info is stored before DoInterface
// so the command can use it, and is null when the message carries none. The outcome comes back
// through fResult: 0 from construction, or whatever SetResult stored last.
Sint32 VWMenu_EventSink::Execute(MenuMessage* message) {
    if (message == nullptr || message->fAction != MenuDoInterfaceMessage::kAction) return 0;
    this->SetMenuChunkInfo(dynamic_cast<MenuChunkInfo*>(message));
    this->DoInterface();
    return this->GetResult();
}

// At count 0 no Release will come to delete the sink, so it deletes itself. At count 1, say, it
// stays, and clearing fParent keeps that holder's final Release from reaching the destroyed
// extension.
void VWMenu_EventSink::OwnerDestroyed() {
    if (fRefCnt == 0) {
        delete this;
        return;
    }
    fParent = nullptr;
}

}  // namespace PluginSupport
}  // namespace VWFC
