#include "vwsim/SimulatedVectorworks.h"

#include <fstream>
#include <new>
#include <stdexcept>

#include "HostObjects.h"
#include "vwsim/DefaultViewImage.h"

namespace vwsim {
namespace {

constexpr Sint32 kDone = 0;
constexpr Sint32 kFailed = -1;

template <class Fn>
Fn FindEntry(const simhost::LoadedLibrary& library, const char* name) {
    void* symbol = library.Symbol(name);
    if (symbol == nullptr) throw std::runtime_error(std::string("the plug-in does not export ") + name);
    return reinterpret_cast<Fn>(symbol);
}

}  // namespace

DialogAnswer DialogAnswer::Confirm(std::string hostPath) {
    simhost::SimulatedDrive::RequireDrivePath(hostPath, "a dialog answer");
    return {Kind::kConfirm, std::move(hostPath)};
}

void QueuedDialogAnswerer::Push(DialogAnswer answer) {
    if (answer.kind == DialogAnswer::Kind::kConfirm)
        simhost::SimulatedDrive::RequireDrivePath(answer.hostPath, "a dialog answer");
    answers_.push_back(std::move(answer));
}

DialogAnswer QueuedDialogAnswerer::Next() {
    if (answers_.empty()) return DialogAnswer::Cancel();
    DialogAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

// --- Impl: the host's callback and service table -----------------------------

SimulatedVectorworks::Impl::Impl(SimulatedVectorworks& owner, const std::filesystem::path& pluginPath)
    : host(owner), library(pluginPath) {
    moduleMain = FindEntry<PluginModuleMainFn>(library, kPluginModuleMainName);
    moduleVer = FindEntry<PluginModuleVerFn>(library, kPluginModuleVerName);
    moduleDeinit = FindEntry<PluginModuleDeinitFn>(library, kPluginModuleDeinitName);
    pageObjects = std::make_unique<PageObjects>(*this);
    // Made with the host's own reference; the plug-in's come on top.
    sdk = ledger.Make<MainInterface>(*this);
}

SimulatedVectorworks::Impl::~Impl() = default;

IVWServiceTable* SimulatedVectorworks::Impl::GetServiceTable(Sint32 /*moduleVersion*/) {
    return host.withholdServiceTable_ ? nullptr : this;
}

Sint32 SimulatedVectorworks::Impl::MakeObject(const VWIID& iid, IVWUnknown** outObject) {
    if (outObject == nullptr) return kFailed;
    *outObject = nullptr;
    if (iid == IID_VectorworksSDK) {
        if (!host.withholdMainInterface_) {
            sdk->AddRef();
            *outObject = sdk;
        }
    } else if (iid == IID_FolderIdentifier) {
        if (!CreationFails(ObjectKind::kFolderIdentifier)) *outObject = NewFolder({});
    } else if (iid == IID_FileIdentifier) {
        if (!CreationFails(ObjectKind::kFileIdentifier)) *outObject = ledger.Make<FileIdentifier>(*this);
    } else if (iid == IID_FileChooserDialog) {
        if (!CreationFails(ObjectKind::kFileDialog)) *outObject = ledger.Make<FileChooserDialog>(*this);
    } else if (iid == IID_FolderChooserDialog) {
        if (!CreationFails(ObjectKind::kFolderDialog)) *outObject = ledger.Make<FolderChooserDialog>(*this);
    }
    return *outObject != nullptr ? kDone : kFailed;
}

Sint32 SimulatedVectorworks::Impl::RegisterExtension(void* /*moduleInfo*/, const VWIID& extension,
                                                     const VWIID& category, bool enabled) {
    host.records_.extensions.push_back({extension, category, enabled});
    return kDone;
}

void SimulatedVectorworks::Impl::LastReferenceGone(IVWUnknown* object) {
    host.records_.lastReferenceNotices.push_back(object);
}

void SimulatedVectorworks::Impl::ObjectDestroyed(IVWUnknown* object) {
    host.records_.destroyedObjects.push_back(object);
}

Sint32 SimulatedVectorworks::Impl::BindMemoryPartition(const char* name) {
    host.records_.memoryPartitions.push_back(name != nullptr ? name : "");
    return kDone;
}

bool SimulatedVectorworks::Impl::CreationFails(ObjectKind kind) const {
    const auto found = host.creationFailures_.find(kind);
    return found != host.creationFailures_.end() && found->second;
}

Sint32 SimulatedVectorworks::Impl::ExistsFailure(const std::filesystem::path& folder) const {
    if (host.existsThrows_.count(folder.lexically_normal().string()) != 0) throw std::bad_alloc();
    const auto found = host.existsFailures_.find(folder.lexically_normal().string());
    return found == host.existsFailures_.end() ? kDone : found->second;
}

Sint32 SimulatedVectorworks::Impl::CreateFailure(const std::filesystem::path& folder) const {
    const auto found = host.createFailures_.find(folder.lexically_normal().string());
    return found == host.createFailures_.end() ? kDone : found->second;
}

DialogAnswer SimulatedVectorworks::Impl::AnswerFileDialog(const FileDialogRecord& record) {
    host.records_.fileDialogs.push_back(record);
    return host.answerer_ != nullptr ? host.answerer_->AnswerFileDialog(record) : DialogAnswer::Cancel();
}

DialogAnswer SimulatedVectorworks::Impl::AnswerFolderDialog(const FolderDialogRecord& record) {
    host.records_.folderDialogs.push_back(record);
    return host.answerer_ != nullptr ? host.answerer_->AnswerFolderDialog(record) : DialogAnswer::Cancel();
}

IVWUnknown* SimulatedVectorworks::Impl::NewFolder(std::filesystem::path path) {
    FolderIdentifier* folder = ledger.Make<FolderIdentifier>(*this);
    folder->SetPath(std::move(path));
    return folder;
}

void SimulatedVectorworks::Impl::RunScript(const TXString& script) {
    if (host.recordScriptTexts_) {
        const std::string text = script.GetStdString();
        host.records_.scripts.push_back(text);
        host.records_.page.push_back(PageEntry::Script(text));
    }
    if (host.webView_ != nullptr) host.webView_->RunHostScript(script.GetUTF16());
}

void SimulatedVectorworks::Impl::RegisterFunction(const std::string& fullName) {
    host.records_.registeredFunctions.push_back(fullName);
    host.records_.page.push_back(PageEntry::Registration(fullName));
    if (host.webView_ != nullptr) host.webView_->RegisterFunction(fullName);
}

bool SimulatedVectorworks::Impl::CaptureAllowed() const { return host.captureAllowed_; }

Sint32 SimulatedVectorworks::Impl::ExportView(const FileIdentifier& target, const ViewExportOptions& options) {
    host.records_.viewExports.push_back({target.Text(), options});
    if (target.Path().empty()) return kFailed;
    if (host.exporter_) return host.exporter_(target.Path());
    return WriteDefaultViewImage(target.Path()) ? kDone : kFailed;
}

void SimulatedVectorworks::Impl::OpenAddress(const std::string& address) {
    host.records_.openedAddresses.push_back(address);
}

Sint32 SimulatedVectorworks::Impl::ShowWebPalette(const VWIID& extension, bool show) {
    return host.ShowWebPalette(extension, show);
}

// --- SimulatedVectorworks ----------------------------------------------------

SimulatedVectorworks::SimulatedVectorworks(const std::filesystem::path& pluginPath, simhost::SimulatedDrive drive,
                                           std::filesystem::path baseFolder)
    : drive_(std::move(drive)), mapping_(drive_), baseFolder_(std::move(baseFolder)) {
    if (!drive_.Holds(baseFolder_)) throw std::invalid_argument("the base folder must lie on the simulated drive");
    impl_ = std::make_unique<Impl>(*this, pluginPath);
    moduleVersion_ = impl_->moduleVer();
    IVWUnknown* none = nullptr;
    CallModuleMain(kModuleAction_Register, VWIID{}, none);
}

SimulatedVectorworks::~SimulatedVectorworks() {
    if (provider_ != nullptr) provider_->Release();
    if (paletteObject_ != nullptr) {
        paletteObject_->Release();
        CallModuleMain(kModuleAction_Release, *PaletteExtensionId(), paletteObject_);
    }
    ReleaseMenuExtension();
    impl_->moduleDeinit();
}

void SimulatedVectorworks::ReleaseMenuExtension() {
    if (menuSink_ != nullptr) {
        menuSink_->Release();
        menuSink_ = nullptr;
    }
    if (menuObject_ != nullptr) {
        menuObject_->Release();
        CallModuleMain(kModuleAction_Release, *MenuExtensionId(), menuObject_);
        menuObject_ = nullptr;
    }
}

Sint32 SimulatedVectorworks::CallModuleMain(Sint32 action, const VWIID& iid, IVWUnknown*& object) {
    // The module information is the host's own; the plug-in only hands it back.
    return impl_->moduleMain(action, &records_, iid, object, impl_.get());
}

void SimulatedVectorworks::CallModuleDeinit() { impl_->moduleDeinit(); }

namespace {
const VWIID* FindExtension(const std::vector<RegisteredExtension>& extensions, const VWIID& category) {
    for (const auto& extension : extensions)
        if (extension.category == category) return &extension.extension;
    return nullptr;
}
}  // namespace

const VWIID* SimulatedVectorworks::MenuExtensionId() const {
    return FindExtension(records_.extensions, IID_ExtensionMenu);
}

const VWIID* SimulatedVectorworks::PaletteExtensionId() const {
    return FindExtension(records_.extensions, IID_ExtensionWebPalette);
}

IExtensionMenu* SimulatedVectorworks::MenuExtension() {
    if (menuObject_ == nullptr && MenuExtensionId() != nullptr) {
        if (CallModuleMain(kModuleAction_Create, *MenuExtensionId(), menuObject_) != kModuleResult_Done)
            menuObject_ = nullptr;
        if (menuObject_ != nullptr) menuObject_->AddRef();
    }
    return static_cast<IExtensionMenu*>(menuObject_);
}

IExtensionWebPalette* SimulatedVectorworks::PaletteExtension() {
    if (paletteObject_ == nullptr && PaletteExtensionId() != nullptr) {
        if (CallModuleMain(kModuleAction_Create, *PaletteExtensionId(), paletteObject_) != kModuleResult_Done)
            paletteObject_ = nullptr;
        if (paletteObject_ != nullptr) paletteObject_->AddRef();
    }
    return static_cast<IExtensionWebPalette*>(paletteObject_);
}

void SimulatedVectorworks::RunMenuCommand() {
    IExtensionMenu* menu = MenuExtension();
    if (menu == nullptr) throw std::runtime_error("the plug-in gave no menu extension");
    if (menuSink_ == nullptr) menuSink_ = static_cast<IMenuEventSink*>(menu->QueryEventSink(IID_MenuEventSink));
    if (menuSink_ == nullptr) throw std::runtime_error("the menu extension gave no event sink");
    int context = 0;
    menuSink_->HandleMessage(kMenuMessageDoCommand, &context);
}

Sint32 SimulatedVectorworks::ShowWebPalette(const VWIID& extension, bool show) {
    records_.shownPalettes.push_back({extension, show});
    if (PaletteExtensionId() == nullptr || extension != *PaletteExtensionId()) return kFailed;
    if (paletteShown_) return kDone;
    IExtensionWebPalette* palette = PaletteExtension();
    if (palette == nullptr) return kFailed;
    paletteShown_ = true;
    const std::string address = AskPageAddress();
    records_.loadedAddresses.push_back(address);
    if (webView_ != nullptr) webView_->LoadAddress(address);
    provider_ = static_cast<IWebJavaScriptProvider*>(palette->QueryEventSink(IID_WebJavaScriptProvider));
    return kDone;
}

std::string SimulatedVectorworks::PaletteTitle() {
    IExtensionWebPalette* palette = PaletteExtension();
    return palette != nullptr ? palette->GetTitle().GetStdString() : std::string();
}

std::pair<Uint16, Uint16> SimulatedVectorworks::PaletteDefaultSize() {
    Uint16 width = 0;
    Uint16 height = 0;
    if (IExtensionWebPalette* palette = PaletteExtension()) palette->GetDefaultSize(width, height);
    return {width, height};
}

std::string SimulatedVectorworks::AskPageAddress() {
    IExtensionWebPalette* palette = PaletteExtension();
    return palette != nullptr ? palette->GetInitialURL().GetStdString() : std::string();
}

void SimulatedVectorworks::PageLoaded() {
    if (provider_ == nullptr) throw std::runtime_error("the palette is not open");
    provider_->DefineFunctions(impl_->pageObjects.get());
}

void SimulatedVectorworks::CallFunction(const std::string& fullName, const std::vector<nlohmann::json>& arguments) {
    if (provider_ == nullptr) throw std::runtime_error("the palette is not open");
    provider_->OnFunctionCall(TXString(fullName), arguments);
}

void SimulatedVectorworks::FailExistsQuery(const std::filesystem::path& folder, Sint32 code) {
    existsFailures_[folder.lexically_normal().string()] = code;
}

void SimulatedVectorworks::SetExistsAnswer(const std::filesystem::path& folder, bool exists) {
    existsAnswers_[folder.lexically_normal().string()] = exists;
}

std::optional<bool> SimulatedVectorworks::Impl::ExistsAnswer(const std::filesystem::path& folder) const {
    const auto found = host.existsAnswers_.find(folder.lexically_normal().string());
    if (found == host.existsAnswers_.end()) return std::nullopt;
    return found->second;
}

void SimulatedVectorworks::ThrowFromExistsQuery(const std::filesystem::path& folder) {
    existsThrows_[folder.lexically_normal().string()] = true;
}

void SimulatedVectorworks::FailCreate(const std::filesystem::path& folder, Sint32 code) {
    createFailures_[folder.lexically_normal().string()] = code;
}

void SimulatedVectorworks::FailObjectCreation(ObjectKind kind, bool fail) { creationFailures_[kind] = fail; }

void SimulatedVectorworks::BreakViewExport(Sint32 code, ExportLeaves leaves) {
    exporter_ = [code, leaves](const std::filesystem::path& target) {
        if (leaves == ExportLeaves::kEmptyFile) std::ofstream(target, std::ios::binary | std::ios::trunc);
        return code;
    };
}

void SimulatedVectorworks::ClearRecords() {
    // The registrations describe the loaded module, not one exchange.
    auto extensions = std::move(records_.extensions);
    records_ = Records();
    records_.extensions = std::move(extensions);
}

std::vector<LiveObject> SimulatedVectorworks::LiveObjects() const {
    std::vector<LiveObject> live;
    for (const auto& entry : impl_->ledger.Entries())
        if (entry.object.get() != impl_->sdk && entry.references > 0) live.push_back({entry.kind, entry.references});
    return live;
}

Sint32 SimulatedVectorworks::MainInterfaceReferences() const {
    for (const auto& entry : impl_->ledger.Entries())
        if (entry.object.get() == impl_->sdk) return entry.references;
    return 0;
}

int SimulatedVectorworks::OverReleases() const { return impl_->ledger.OverReleases(); }

}  // namespace vwsim
