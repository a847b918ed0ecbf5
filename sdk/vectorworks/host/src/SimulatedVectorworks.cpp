/*
 * Plays the host application for one loaded plug-in. Construction loads the library, resolves its
 * three entry points and has it register its interfaces; the menu and palette methods then query
 * the extension objects and drive them. Calls to the plug-in's main entry go through
 * CallModuleMain, and the plug-in calls back through Impl, which notes what it was asked in
 * records_ and looks up the failures and answers set beforehand. The palette must be opened with
 * ShowWebPalette before PageLoaded or CallFunction, which throw while there is no provider.
 */
#include "vwsim/SimulatedVectorworks.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <thread>

#include "HostObjects.h"
#include "vwsim/DefaultViewImage.h"
#include "vwsim/VWStringsFile.h"

namespace vwsim {
namespace {

using VectorWorks::Extension::GROUPID_ExtensionMenu;
using VectorWorks::Extension::GROUPID_ExtensionWebPalettes;
using VectorWorks::Extension::IExtensionMenu;
using VectorWorks::Extension::IExtensionWebPalette;
using VectorWorks::Extension::IMenuEventSink;

constexpr const char* kPluginModuleMainName = "plugin_module_main";
constexpr const char* kPluginModuleVerName = "plugin_module_ver";
constexpr const char* kPluginModuleDeinitName = "plugin_module_deinit";

// The cast to Fn is unchecked, so the type named by the caller must match the signature the
// plug-in really exports. A missing symbol throws here instead of surfacing later as a call
// through a null pointer.
template <class Fn>
Fn FindEntry(const simhost::LoadedLibrary& library, const char* name) {
    void* symbol = library.Symbol(name);
    if (symbol == nullptr) throw std::runtime_error(std::string("the plug-in does not export ") + name);
    return reinterpret_cast<Fn>(symbol);
}

// The handlers answer through scripts; nothing calls back through the context.
class CallContext final : public VectorWorks::UI::IJSFunctionCallbackContext {};

}  // namespace

DialogAnswer DialogAnswer::Confirm(std::string hostPath) {
    simhost::SimulatedDrive::RequireDrivePath(hostPath, "a dialog answer");
    return {Kind::kConfirm, std::move(hostPath)};
}

// Checks the path again because an answer's kind and path are open members, so one can be put
// together without going through Confirm. Answers that are not confirmations carry no path worth
// checking.
void QueuedDialogAnswerer::Push(DialogAnswer answer) {
    if (answer.kind == DialogAnswer::Kind::kConfirm)
        simhost::SimulatedDrive::RequireDrivePath(answer.hostPath, "a dialog answer");
    answers_.push_back(std::move(answer));
}

// Hands out answers in the order they were pushed, each one once. A dialog that finds the queue
// empty is answered as cancelled.
DialogAnswer QueuedDialogAnswerer::Next() {
    if (answers_.empty()) return DialogAnswer::Cancel();
    DialogAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

// --- Impl: the host's callback block and VCOM table ----------------------------

SimulatedVectorworks::Impl::Impl(SimulatedVectorworks& owner, const std::filesystem::path& pluginPath)
    : host(owner), pluginFolder(pluginPath.parent_path()), library(pluginPath) {
    // A missing export throws out of the constructor, so an Impl that exists has all three entry
    // points resolved.
    moduleMain = FindEntry<PluginModuleMainFn>(library, kPluginModuleMainName);
    moduleVer = FindEntry<PluginModuleVerFn>(library, kPluginModuleVerName);
    moduleDeinit = FindEntry<PluginModuleDeinitFn>(library, kPluginModuleDeinitName);
    pageObjects = std::make_unique<PageObjects>(*this);
    // Made with the host's own reference, which it keeps for its whole run.
    sdk = ledger.Make<MainInterface>(*this);
}

SimulatedVectorworks::Impl::~Impl() = default;

// The announced version is recorded even when the table is withheld, so a refused plug-in still
// leaves a trace. The table itself is this Impl.
IVCOMHostTable* SimulatedVectorworks::Impl::VCOMTable(Sint32 sdkVersion) {
    host.records_.announcedVersions.push_back(sdkVersion);
    return host.withholdServiceTable_ ? nullptr : this;
}

// Clears the output before any other test, so the error returns after the null check leave the
// caller with null. The main interface is one shared object, while identifiers and dialogs are
// made anew for each query.
VCOMError SimulatedVectorworks::Impl::QueryInterface(const VWIID& iid, IVWUnknown** ppInterface) {
    if (ppInterface == nullptr) return kVCOMError_InvalidArg;
    *ppInterface = nullptr;
    if (iid == VectorWorks::IID_SDK) {
        if (host.withholdMainInterface_) return kVCOMError_NoInterface;
        // The caller gets a reference of its own to release; without this its Release would eat
        // the one the host keeps.
        sdk->AddRef();
        *ppInterface = sdk;
        return kVCOMError_NoError;
    }
    ObjectKind kind;
    if (iid == VectorWorks::Filing::IID_FolderIdentifier) {
        kind = ObjectKind::kFolderIdentifier;
    } else if (iid == VectorWorks::Filing::IID_FileIdentifier) {
        kind = ObjectKind::kFileIdentifier;
    } else if (iid == VectorWorks::Filing::IID_FileChooserDialog) {
        kind = ObjectKind::kFileDialog;
    } else if (iid == VectorWorks::Filing::IID_FolderChooserDialog) {
        kind = ObjectKind::kFolderDialog;
    } else {
        return kVCOMError_NoInterface;
    }
    // Tested only once the identifier is known, so a kind set to fail answers kVCOMError_Failed
    // while an unknown identifier answers kVCOMError_NoInterface.
    if (CreationFails(kind)) return kVCOMError_Failed;
    switch (kind) {
        case ObjectKind::kFolderIdentifier: *ppInterface = NewFolder({}); break;
        case ObjectKind::kFileIdentifier: *ppInterface = NewFile(); break;
        case ObjectKind::kFileDialog: *ppInterface = ledger.Make<FileChooserDialog>(*this); break;
        case ObjectKind::kFolderDialog: *ppInterface = ledger.Make<FolderChooserDialog>(*this); break;
    }
    return kVCOMError_NoError;
}

VCOMError SimulatedVectorworks::Impl::RegisterInterface(void* moduleInfo, const VWIID& iid, const VWIID& iidContainer,
                                                        bool cacheIt) {
    // The module information is the host's own; a module that hands back
    // anything else registers nothing.
    if (moduleInfo != &host.records_) return kVCOMError_InvalidArg;
    // Kept in call order with duplicates left in. FindExtension takes the first entry of a
    // category, so the earliest registration is the one the host uses.
    host.records_.extensions.push_back({iid, iidContainer, cacheIt});
    return kVCOMError_NoError;
}

// This can lead straight back into the plug-in: for an extension object the host holds,
// LastReferenceGone calls the module's main entry before this returns.
void SimulatedVectorworks::Impl::NotifyDeleteInterface(IVWUnknown* pInterface) { host.LastReferenceGone(pInterface); }

// A null name is recorded as an empty string, since a std::string cannot be built from a null
// pointer.
void SimulatedVectorworks::Impl::BindMemoryPartition(const char* name) {
    host.records_.memoryPartitions.push_back(name != nullptr ? name : "");
}

// Both tests matter: a kind never set has no entry, and one switched back with
// FailObjectCreation(kind, false) has an entry holding false.
bool SimulatedVectorworks::Impl::CreationFails(ObjectKind kind) const {
    const auto found = host.creationFailures_.find(kind);
    return found != host.creationFailures_.end() && found->second;
}

// Folders are keyed by their lexically normal text, as in the setters, so "a/./b" and "a/b" meet
// in one entry without touching the disk. The throw is tested first and so wins over a failure
// code set for the same folder.
Sint32 SimulatedVectorworks::Impl::ExistsFailure(const std::filesystem::path& folder) const {
    if (host.existsThrows_.count(folder.lexically_normal().string()) != 0) throw std::bad_alloc();
    const auto found = host.existsFailures_.find(folder.lexically_normal().string());
    return found == host.existsFailures_.end() ? kVCOMError_NoError : found->second;
}

Sint32 SimulatedVectorworks::Impl::CreateFailure(const std::filesystem::path& folder) const {
    const auto found = host.createFailures_.find(folder.lexically_normal().string());
    return found == host.createFailures_.end() ? kVCOMError_NoError : found->second;
}

// Recorded before the answerer is asked, so the dialog is on record whatever the answerer does.
// Without an answerer the dialog counts as cancelled.
DialogAnswer SimulatedVectorworks::Impl::AnswerFileDialog(const FileDialogRecord& record) {
    host.records_.fileDialogs.push_back(record);
    return host.answerer_ != nullptr ? host.answerer_->AnswerFileDialog(record) : DialogAnswer::Cancel();
}

DialogAnswer SimulatedVectorworks::Impl::AnswerFolderDialog(const FolderDialogRecord& record) {
    host.records_.folderDialogs.push_back(record);
    return host.answerer_ != nullptr ? host.answerer_->AnswerFolderDialog(record) : DialogAnswer::Cancel();
}

IFolderIdentifier* SimulatedVectorworks::Impl::NewFolder(std::filesystem::path path) {
    FolderIdentifier* folder = ledger.Make<FolderIdentifier>(*this);
    folder->SetPath(std::move(path));
    return folder;
}

FileIdentifier* SimulatedVectorworks::Impl::NewFile() { return ledger.Make<FileIdentifier>(*this); }

// The switch governs recording only; the web view gets the script either way. The text goes into
// two lists: scripts holds scripts alone, while page mixes them with registrations and so keeps
// their relative order.
void SimulatedVectorworks::Impl::RunScript(const TXString& script) {
    if (host.recordScriptTexts_) {
        const std::string text = script.GetStdString();
        host.records_.scripts.push_back(text);
        host.records_.page.push_back(PageEntry::Script(text));
    }
    if (host.webView_ != nullptr) host.webView_->RunHostScript(script.GetConstU16String());
}

// asyncFunctionNames_ holds the latest choice for a name and decides the thread in CallFunction.
// records_.asyncFunctions is a history: a name registered first off the UI thread and then on it
// stays listed there but is called on the caller's thread.
void SimulatedVectorworks::Impl::RegisterFunction(const std::string& fullName, bool onUiThread) {
    host.records_.registeredFunctions.push_back(fullName);
    if (onUiThread) {
        host.asyncFunctionNames_.erase(fullName);
    } else {
        host.asyncFunctionNames_.insert(fullName);
        host.records_.asyncFunctions.push_back(fullName);
    }
    host.records_.page.push_back(PageEntry::Registration(fullName));
    if (host.webView_ != nullptr) host.webView_->RegisterFunction(fullName);
}

bool SimulatedVectorworks::Impl::CaptureAllowed() const { return host.captureAllowed_; }

// The attempt is recorded before an empty target path is refused. An exporter set by
// BreakViewExport replaces the default image writer, and its code 0 means success.
bool SimulatedVectorworks::Impl::ExportView(const FileIdentifier& target, const VectorWorks::SExportImageOptions& options) {
    host.records_.viewExports.push_back({target.Text(), options});
    if (target.Path().empty()) return false;
    if (host.exporter_) return host.exporter_(target.Path()) == 0;
    return WriteDefaultViewImage(target.Path());
}

// Only notes the address; nothing is opened.
void SimulatedVectorworks::Impl::OpenAddress(const std::string& address) {
    host.records_.openedAddresses.push_back(address);
}

bool SimulatedVectorworks::Impl::ShowWebPalette(const VWIID& extension, bool show) {
    return host.ShowWebPalette(extension, show);
}

// For example, "Pack/Strings/a.txt" is read from Pack.vwr/Strings/a.txt in the plug-in's folder. A
// file that cannot be opened gives no bytes, which ParseVWStrings refuses, so it ends like a
// missing key: an empty value.
void SimulatedVectorworks::Impl::ResourceString(TXString& outValue, const char* resourceIdentifier, const char* key,
                                                EEmptyHandling allowEmpty) {
    outValue = TXString();
    const std::string identifier = resourceIdentifier != nullptr ? resourceIdentifier : "";
    const std::string wanted = key != nullptr ? key : "";
    // "<package>/<path inside it>": the package is <package>.vwr beside the plug-in.
    const size_t slash = identifier.find('/');
    // The slash must not come first, or the package name would be empty and the folder just
    // ".vwr".
    if (slash != std::string::npos && slash > 0) {
        const std::filesystem::path file = pluginFolder / std::filesystem::u8path(identifier.substr(0, slash) + ".vwr") /
                                           std::filesystem::u8path(identifier.substr(slash + 1));
        std::ifstream stream(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        if (const auto strings = ParseVWStrings(bytes)) {
            const auto found = strings->find(tavro::Utf8ToUtf16(wanted));
            if (found != strings->end()) outValue = TXString(found->second);
        }
    }
    // Judged by the value, not by whether the key was found: an entry whose text is empty is also
    // listed as missing unless the caller allows an empty result.
    if (outValue.IsEmpty() && allowEmpty != eAllowEmptyResult)
        host.records_.missingResourceStrings.push_back(identifier + ": " + wanted);
}

// --- SimulatedVectorworks ----------------------------------------------------

SimulatedVectorworks::SimulatedVectorworks(const std::filesystem::path& pluginPath, simhost::SimulatedDrive drive,
                                           std::filesystem::path baseFolder)
    : drive_(std::move(drive)), mapping_(drive_), baseFolder_(std::move(baseFolder)) {
    // Checked before the library is loaded, so a bad base folder is refused before any plug-in
    // code runs.
    if (!drive_.Holds(baseFolder_)) throw std::invalid_argument("the base folder must lie on the simulated drive");
    // impl_ must be set before CallModuleMain, which takes both the entry point and the callback
    // table from it.
    impl_ = std::make_unique<Impl>(*this, pluginPath);
    moduleVersion_ = impl_->moduleVer();
    // CallModuleMain takes the object by reference, so registration needs a variable even though
    // it concerns no object.
    IVWUnknown* none = nullptr;
    CallModuleMain(kVCOMRegisterInterfaces, VWIID{}, none);
}

// Releasing runs plug-in code, so the references go first, then the module's deinit, and the
// library goes only with impl_ after this body.
SimulatedVectorworks::~SimulatedVectorworks() {
    if (provider_ != nullptr) provider_->Release();
    provider_ = nullptr;
    if (paletteObject_ != nullptr) {
        // Release may come back through NotifyDeleteInterface and LastReferenceGone, which passes
        // this very member to the module. That is why the pointer is tested again on the next
        // line: null means the object is already gone.
        paletteObject_->Release();
        // Unloading: one whose count did not reach zero goes all the same.
        if (paletteObject_ != nullptr) CallModuleMain(kVCOMReleaseInterface, *PaletteExtensionId(), paletteObject_);
    }
    ReleaseMenuExtension();
    impl_->moduleDeinit();
}

// The sink goes before the extension it came from. Both members end null, so a later MenuExtension
// call queries the module for the object again.
void SimulatedVectorworks::ReleaseMenuExtension() {
    if (menuSink_ != nullptr) {
        menuSink_->Release();
        menuSink_ = nullptr;
    }
    if (menuObject_ != nullptr) {
        menuObject_->Release();
        if (menuObject_ != nullptr) CallModuleMain(kVCOMReleaseInterface, *MenuExtensionId(), menuObject_);
        menuObject_ = nullptr;
    }
}

// Every notice is recorded, also for null or for objects the host does not hold. The pointer is
// only compared here, never followed.
void SimulatedVectorworks::LastReferenceGone(IVWUnknown* object) {
    records_.lastReferenceNotices.push_back(object);
    // One of the extension objects the host made: destroyed at once.
    if (object == nullptr) return;
    if (object == menuObject_) {
        // The member itself is passed, not the parameter, so that the module can clear the host's
        // pointer through the reference.
        CallModuleMain(kVCOMReleaseInterface, *MenuExtensionId(), menuObject_);
    } else if (object == paletteObject_) {
        CallModuleMain(kVCOMReleaseInterface, *PaletteExtensionId(), paletteObject_);
    }
}

// Passes &records_ as the module information, the same address RegisterInterface insists on
// getting back. A release counts as a destruction only when the module cleared the pointer, so the
// old address is kept from before the call; it serves as an identity and must not be dereferenced.
Sint32 SimulatedVectorworks::CallModuleMain(Sint32 action, const VWIID& iid, IVWUnknown*& object) {
    const IVWUnknown* before = object;
    // The module information is the host's own; the plug-in only hands it back.
    const Sint32 result = impl_->moduleMain(action, &records_, iid, object, impl_.get());
    if (action == kVCOMReleaseInterface && before != nullptr && object == nullptr)
        records_.destroyedObjects.push_back(before);
    return result;
}

// The library stays loaded, and the destructor calls deinit again, so after this the plug-in sees
// it more than once.
void SimulatedVectorworks::CallModuleDeinit() { impl_->moduleDeinit(); }

namespace {
// Returns a pointer into the vector, which a later registration may invalidate. Ask again each
// time instead of keeping it. Null means nothing was registered for the category.
const VWIID* FindExtension(const std::vector<RegisteredExtension>& extensions, const VWGroupID& category) {
    for (const auto& extension : extensions)
        if (extension.category == category) return &extension.extension;
    return nullptr;
}
}  // namespace

const VWIID* SimulatedVectorworks::MenuExtensionId() const {
    return FindExtension(records_.extensions, GROUPID_ExtensionMenu);
}

const VWIID* SimulatedVectorworks::PaletteExtensionId() const {
    return FindExtension(records_.extensions, GROUPID_ExtensionWebPalettes);
}

// Queried on first use and then kept. A failed query leaves the member null, so the next call
// tries again.
IExtensionMenu* SimulatedVectorworks::MenuExtension() {
    if (menuObject_ == nullptr && MenuExtensionId() != nullptr) {
        if (CallModuleMain(kVCOMQueryInterface, *MenuExtensionId(), menuObject_) != kVCOMError_NoError)
            menuObject_ = nullptr;
        // The host's own reference, given back in ReleaseMenuExtension.
        if (menuObject_ != nullptr) menuObject_->AddRef();
    }
    return static_cast<IExtensionMenu*>(menuObject_);
}

// Works like MenuExtension, with the reference given back in the destructor. The cast relies on
// the module answering the palette's identifier with an IExtensionWebPalette.
IExtensionWebPalette* SimulatedVectorworks::PaletteExtension() {
    if (paletteObject_ == nullptr && PaletteExtensionId() != nullptr) {
        if (CallModuleMain(kVCOMQueryInterface, *PaletteExtensionId(), paletteObject_) != kVCOMError_NoError)
            paletteObject_ = nullptr;
        if (paletteObject_ != nullptr) paletteObject_->AddRef();
    }
    return static_cast<IExtensionWebPalette*>(paletteObject_);
}

// Throws when the plug-in offers no menu extension or no sink, so a return means Execute was
// called; its result is not passed on.
void SimulatedVectorworks::RunMenuCommand() {
    IExtensionMenu* menu = MenuExtension();
    if (menu == nullptr) throw std::runtime_error("the plug-in gave no menu extension");
    // Asked once; the host keeps the reference it gets until it is done with the menu.
    if (menuSink_ == nullptr)
        menuSink_ = static_cast<IMenuEventSink*>(menu->QueryEventSink(VectorWorks::Extension::IID_MenuEventSink));
    if (menuSink_ == nullptr) throw std::runtime_error("the menu extension gave no event sink");
    MenuDoInterfaceMessage message;
    menuSink_->Execute(&message);
}

// Requests are recorded before they are judged, so refused ones show up too. Once the palette is
// open, further requests for it return true without loading the page or asking for a provider
// again.
bool SimulatedVectorworks::ShowWebPalette(const VWIID& extension, bool show) {
    records_.shownPalettes.push_back({extension, show});
    if (PaletteExtensionId() == nullptr || extension != *PaletteExtensionId()) return false;
    if (paletteShown_) return true;
    IExtensionWebPalette* palette = PaletteExtension();
    if (palette == nullptr) return false;
    // Set before the plug-in is asked for anything more, so a nested request made during those
    // calls returns at once instead of opening the palette twice.
    paletteShown_ = true;
    const std::string address = AskPageAddress();
    records_.loadedAddresses.push_back(address);
    if (webView_ != nullptr) webView_->LoadAddress(address);
    // The provider arrives only after the address went to the web view. PageLoaded must therefore
    // wait until this method is done, or it finds no provider and throws.
    provider_ = static_cast<IWebJavaScriptProvider*>(
        palette->QueryEventSink(VectorWorks::Extension::IID_WebJavaScriptProvider));
    return true;
}

std::string SimulatedVectorworks::PaletteTitle() {
    IExtensionWebPalette* palette = PaletteExtension();
    return palette != nullptr ? palette->GetTitle().GetStdString() : std::string();
}

// Gives {0, 0} when there is no palette or it declines to name a size; anything it wrote before
// declining is dropped.
std::pair<ViewCoord, ViewCoord> SimulatedVectorworks::PaletteDefaultSize() {
    ViewCoord width = 0;
    ViewCoord height = 0;
    IExtensionWebPalette* palette = PaletteExtension();
    if (palette == nullptr || !palette->GetInitialSize(width, height)) return {0, 0};
    return {width, height};
}

std::string SimulatedVectorworks::AskPageAddress() {
    IExtensionWebPalette* palette = PaletteExtension();
    return palette != nullptr ? palette->GetInitialURL().GetStdString() : std::string();
}

// The page objects stay owned by Impl; the provider gets a plain pointer that is good only while
// this host exists.
void SimulatedVectorworks::PageLoaded() {
    if (provider_ == nullptr) throw std::runtime_error("the palette is not open");
    provider_->OnInit(impl_->pageObjects.get());
}

// Runs the handler on the caller's thread unless the name was last registered as off the UI
// thread. A name never registered is passed on as well, on the caller's thread.
void SimulatedVectorworks::CallFunction(const std::string& fullName, const std::vector<nlohmann::json>& arguments) {
    if (provider_ == nullptr) throw std::runtime_error("the palette is not open");
    const TXString name(fullName);
    CallContext context;
    if (asyncFunctionNames_.count(fullName) == 0) {
        provider_->OnFunction(name, arguments, &context);
        return;
    }
    // The host's JavaScript thread; the page's call waits for it here.
    ++records_.callsOffUiThread;
    // An exception leaving a std::thread's function would end the process, so it is carried over
    // and thrown again in the caller. The join comes first, which makes both this variable and the
    // captured locals safe to use.
    std::exception_ptr failure;
    std::thread([&] {
        try {
            provider_->OnFunction(name, arguments, &context);
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure) std::rethrow_exception(failure);
}

// Setting kVCOMError_NoError undoes an earlier failure, as that is also what ExistsFailure returns
// for a folder without an entry.
void SimulatedVectorworks::FailExistsQuery(const std::filesystem::path& folder, Sint32 code) {
    existsFailures_[folder.lexically_normal().string()] = code;
}

void SimulatedVectorworks::SetExistsAnswer(const std::filesystem::path& folder, bool exists) {
    existsAnswers_[folder.lexically_normal().string()] = exists;
}

// An empty optional means no answer was set for the folder, which is different from a set answer
// of false.
std::optional<bool> SimulatedVectorworks::Impl::ExistsAnswer(const std::filesystem::path& folder) const {
    const auto found = host.existsAnswers_.find(folder.lexically_normal().string());
    if (found == host.existsAnswers_.end()) return std::nullopt;
    return found->second;
}

// ExistsFailure looks only for the key, so its presence alone makes the query throw.
void SimulatedVectorworks::ThrowFromExistsQuery(const std::filesystem::path& folder) {
    existsThrows_[folder.lexically_normal().string()] = true;
}

void SimulatedVectorworks::FailCreate(const std::filesystem::path& folder, Sint32 code) {
    createFailures_[folder.lexically_normal().string()] = code;
}

void SimulatedVectorworks::FailObjectCreation(ObjectKind kind, bool fail) { creationFailures_[kind] = fail; }

// The lambda copies its arguments because it outlives this call. With kEmptyFile the temporary
// stream creates or truncates the target and closes it at once; otherwise the target is left
// untouched. Code 0 with kEmptyFile gives an export that reports success but leaves an empty file.
void SimulatedVectorworks::BreakViewExport(Sint32 code, ExportLeaves leaves) {
    exporter_ = [code, leaves](const std::filesystem::path& target) {
        if (leaves == ExportLeaves::kEmptyFile) std::ofstream(target, std::ios::binary | std::ios::trunc);
        return code;
    };
}

void SimulatedVectorworks::ClearRecords() {
    // The registrations describe the loaded module, not one exchange.
    auto extensions = std::move(records_.extensions);
    // Assigned in place, so records_ keeps the address the plug-in was given as module
    // information. The extensions are put back because the identifiers used to release the
    // extension objects are looked up there.
    records_ = Records();
    records_.extensions = std::move(extensions);
}

// Counts ledger entries whatever their reference count, so released objects are included, unlike
// in LiveObjects.
int SimulatedVectorworks::MadeObjects(ObjectKind kind) const {
    const char* name = kind == ObjectKind::kFolderIdentifier ? FolderIdentifier::Kind()
                       : kind == ObjectKind::kFileIdentifier ? FileIdentifier::Kind()
                       : kind == ObjectKind::kFileDialog     ? FileChooserDialog::Kind()
                                                             : FolderChooserDialog::Kind();
    int made = 0;
    for (const auto& entry : impl_->ledger.Entries()) made += entry.kind == name ? 1 : 0;
    return made;
}

// Leaves out the main interface, since the host's own reference would make it show up as live at
// all times.
std::vector<LiveObject> SimulatedVectorworks::LiveObjects() const {
    std::vector<LiveObject> live;
    for (const auto& entry : impl_->ledger.Entries())
        if (entry.object.get() != impl_->sdk && entry.references > 0) live.push_back({entry.kind, entry.references});
    return live;
}

// Includes the host's own reference, so the plug-in's share is one less than this.
Sint32 SimulatedVectorworks::MainInterfaceReferences() const {
    for (const auto& entry : impl_->ledger.Entries())
        if (entry.object.get() == impl_->sdk) return entry.references;
    return 0;
}

int SimulatedVectorworks::OverReleases() const { return impl_->ledger.OverReleases(); }

}  // namespace vwsim
