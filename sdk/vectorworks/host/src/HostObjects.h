#pragma once
// The host's own objects and the ledger that counts their references.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "VCOMHostTable.h"
#include "simhost/LoadedLibrary.h"
#include "vwsim/SimulatedVectorworks.h"

namespace vwsim {

using VectorWorks::Extension::IWebJavaScriptProvider;
using VectorWorks::Extension::IWebPaletteFrame;
using VectorWorks::Filing::IFileChooserDialog;
using VectorWorks::Filing::IFileIdentifier;
using VectorWorks::Filing::IFolderChooserDialog;
using VectorWorks::Filing::IFolderIdentifier;

// The three entry points a library plug-in exports.
using PluginModuleMainFn = Sint32 (*)(Sint32 action, void* moduleInfo, const VWIID& iid, IVWUnknown*& inOutInterface,
                                      CallBackPtr cbp);
using PluginModuleVerFn = Sint32 (*)();
using PluginModuleDeinitFn = void (*)();

// Keeps every object the host made until the host goes, with its count.
class ObjectLedger {
public:
    struct Entry {
        std::unique_ptr<IVWUnknown> object;
        std::string kind;
        Sint32 references = 0;
    };

    template <class T, class... Args>
    T* Make(Args&&... args) {
        auto object = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T* raw = object.get();
        entries_.push_back({std::move(object), raw->Kind(), 1});
        raw->SetEntry(entries_.size() - 1);
        return raw;
    }

    Sint32 AddRef(size_t entry) { return ++entries_[entry].references; }
    Sint32 Release(size_t entry) {
        Sint32& references = entries_[entry].references;
        if (references <= 0) {
            ++overReleases_;
            return 0;
        }
        return --references;
    }
    Sint32 References(size_t entry) const { return entries_[entry].references; }
    const std::vector<Entry>& Entries() const { return entries_; }
    int OverReleases() const { return overReleases_; }

private:
    std::vector<Entry> entries_;
    int overReleases_ = 0;
};

// IVWUnknown counted in the ledger.
template <class Interface>
class Counted : public Interface {
public:
    explicit Counted(ObjectLedger& ledger) : ledger_(ledger) {}
    Sint32 VCOM_CALLTYPE AddRef() override { return ledger_.AddRef(entry_); }
    Sint32 VCOM_CALLTYPE Release() override {
        const Sint32 left = ledger_.Release(entry_);
        if (left == 0) Unreferenced();
        return left;
    }
    void SetEntry(size_t entry) { entry_ = entry; }
    Sint32 References() const { return ledger_.References(entry_); }

protected:
    // The last reference went. The ledger keeps the object (so a late
    // release is counted, not a crash), but it need not keep what it held:
    // a session naming a long folder in every call would pile the texts up.
    virtual void Unreferenced() {}

    ObjectLedger& ledger_;
    size_t entry_ = 0;
};

class PageObjects;
class FileIdentifier;

struct SimulatedVectorworks::Impl : CallBackBlock, IVCOMHostTable {
    Impl(SimulatedVectorworks& host, const std::filesystem::path& pluginPath);
    ~Impl();

    // CallBackBlock
    IVCOMHostTable* VCOMTable(Sint32 sdkVersion) override;
    // IVCOMHostTable
    VCOMError RegisterInterface(void* moduleInfo, const VWIID& iid, const VWIID& iidContainer, bool cacheIt) override;
    VCOMError QueryInterface(const VWIID& iid, IVWUnknown** ppInterface) override;
    void NotifyDeleteInterface(IVWUnknown* pInterface) override;
    void BindMemoryPartition(const char* name) override;

    // What the host's objects ask of the host.
    bool CreationFails(ObjectKind kind) const;
    Sint32 ExistsFailure(const std::filesystem::path& folder) const;
    std::optional<bool> ExistsAnswer(const std::filesystem::path& folder) const;
    Sint32 CreateFailure(const std::filesystem::path& folder) const;
    DialogAnswer AnswerFileDialog(const FileDialogRecord& record);
    DialogAnswer AnswerFolderDialog(const FolderDialogRecord& record);
    IFolderIdentifier* NewFolder(std::filesystem::path path);  // one reference for the caller
    FileIdentifier* NewFile();                                  // one reference for the caller
    void RunScript(const TXString& script);
    void RegisterFunction(const std::string& fullName, bool onUiThread);
    bool CaptureAllowed() const;
    bool ExportView(const FileIdentifier& target, const VectorWorks::SExportImageOptions& options);
    void OpenAddress(const std::string& address);
    bool ShowWebPalette(const VWIID& extension, bool show);
    void ResourceString(TXString& outValue, const char* resourceIdentifier, const char* key,
                        EEmptyHandling allowEmpty);
    Records& MutableRecords() { return host.records_; }

    SimulatedVectorworks& host;
    std::filesystem::path pluginFolder;
    ObjectLedger ledger;
    simhost::LoadedLibrary library;
    PluginModuleMainFn moduleMain = nullptr;
    PluginModuleVerFn moduleVer = nullptr;
    PluginModuleDeinitFn moduleDeinit = nullptr;
    IVWUnknown* sdk = nullptr;  // the singleton, made once; counted like the others
    std::unique_ptr<PageObjects> pageObjects;
};

// The page objects of the palette: the init context the provider defines its
// functions through, and the palette's frame that runs scripts.
class PageObjects : public IWebJavaScriptProvider::IInitContext, public IWebPaletteFrame {
public:
    explicit PageObjects(SimulatedVectorworks::Impl& host) : host_(host) {}

    // IWebJavaScriptProvider::IInitContext
    IWebPaletteFrame* GetWebFrame() override { return this; }
    void AddExecute(const TXString& javaScriptCode) override { host_.RunScript(javaScriptCode); }
    void AddFunction(const TXString& name) override { host_.RegisterFunction(name.GetStdString(), false); }
    void AddFunctionSync(const TXString& name) override { host_.RegisterFunction(name.GetStdString(), true); }
    // IWebPaletteFrame
    void ExecuteJavaScript(const TXString& code) override { host_.RunScript(code); }

private:
    SimulatedVectorworks::Impl& host_;
};

class FolderIdentifier : public Counted<IFolderIdentifier> {
public:
    FolderIdentifier(ObjectLedger& ledger, SimulatedVectorworks::Impl& host) : Counted(ledger), host_(host) {}
    static const char* Kind() { return "folder identifier"; }

    VCOMError VCOM_CALLTYPE Set(const TXString& fullPath) override;
    VCOMError VCOM_CALLTYPE Set(EFolderSpecifier folderSpec, bool bUserFolder, const TXString& subFolderName) override;
    VCOMError VCOM_CALLTYPE ExistsOnDisk(bool& outValue) override;
    VCOMError VCOM_CALLTYPE GetFullPath(TXString& outPath) override;
    VCOMError VCOM_CALLTYPE CreateOnDisk() override;

    // Where it is on disk (empty: nowhere), and the host's name for it.
    const std::filesystem::path& Path() const { return path_; }
    const std::string& Text() const { return text_; }
    void SetPath(std::filesystem::path path);

private:
    void Unreferenced() override {
        std::filesystem::path().swap(path_);
        std::string().swap(text_);
    }

    SimulatedVectorworks::Impl& host_;
    std::filesystem::path path_;
    std::string text_;
};

class FileIdentifier : public Counted<IFileIdentifier> {
public:
    FileIdentifier(ObjectLedger& ledger, SimulatedVectorworks::Impl& host) : Counted(ledger), host_(host) {}
    static const char* Kind() { return "file identifier"; }

    VCOMError VCOM_CALLTYPE Set(IFolderIdentifier* pFolderID, const TXString& fileName) override;
    VCOMError VCOM_CALLTYPE GetFileFullPath(TXString& outPath) override;

    // From a host path text (a dialog's choice).
    void SetText(const std::string& text);
    const std::filesystem::path& Path() const { return path_; }
    const std::string& Text() const { return text_; }

private:
    void Unreferenced() override {
        std::filesystem::path().swap(path_);
        std::string().swap(text_);
    }

    SimulatedVectorworks::Impl& host_;
    std::filesystem::path path_;
    std::string text_;
};

// A dialog's start folder as the host holds it: the caller's identifier,
// borrowed without a reference of the host's own and read when the dialog
// runs. One released before that counts in Records::startFoldersReleasedEarly
// and the dialog starts without it.
class StartFolder {
public:
    void Set(IFolderIdentifier* folder) { folder_ = dynamic_cast<FolderIdentifier*>(folder); }
    std::string ReadAtRun(SimulatedVectorworks::Impl& host) const;

private:
    FolderIdentifier* folder_ = nullptr;
};

class FileChooserDialog : public Counted<IFileChooserDialog> {
public:
    FileChooserDialog(ObjectLedger& ledger, SimulatedVectorworks::Impl& host) : Counted(ledger), host_(host) {}
    static const char* Kind() { return "file dialog"; }

    VCOMError VCOM_CALLTYPE SetTitle(const TXString& title) override;
    VCOMError VCOM_CALLTYPE SetDefaultFileName(const TXString& name) override;
    VCOMError VCOM_CALLTYPE SetInitialFolder(IFolderIdentifier* pFolderID) override;
    VCOMError VCOM_CALLTYPE GetSelectedFileName(Uint32 fileIndex, IFileIdentifier** ppOutFileID) override;
    VCOMError VCOM_CALLTYPE RunOpenDialog() override { return Run(false); }
    VCOMError VCOM_CALLTYPE RunSaveDialog() override { return Run(true); }

private:
    VCOMError Run(bool saveForm);

    SimulatedVectorworks::Impl& host_;
    FileDialogRecord record_;
    StartFolder startFolder_;
    std::optional<std::string> selected_;  // host path text
};

class FolderChooserDialog : public Counted<IFolderChooserDialog> {
public:
    FolderChooserDialog(ObjectLedger& ledger, SimulatedVectorworks::Impl& host) : Counted(ledger), host_(host) {}
    static const char* Kind() { return "folder dialog"; }

    VCOMError VCOM_CALLTYPE SetTitle(const TXString& title) override;
    VCOMError VCOM_CALLTYPE GetSelectedPath(IFolderIdentifier** ppOutFolderID) override;
    VCOMError VCOM_CALLTYPE SetSelectedPath(IFolderIdentifier* pFolderID) override;
    VCOMError VCOM_CALLTYPE RunDialog() override;

private:
    SimulatedVectorworks::Impl& host_;
    FolderDialogRecord record_;
    StartFolder startFolder_;
    std::optional<DialogAnswer> answer_;
};

class MainInterface : public Counted<VectorWorks::ISDK> {
public:
    MainInterface(ObjectLedger& ledger, SimulatedVectorworks::Impl& host) : Counted(ledger), host_(host) {}
    static const char* Kind() { return "main interface"; }

    bool VCOM_CALLTYPE OpenURL(const TXString& url) override;
    void VCOM_CALLTYPE GetVWResourceString(TXString& outValue, const char* resourceIdentifier,
                                           const char* resourceStringIdentifier, EEmptyHandling allowEmpty) override;
    bool VCOM_CALLTYPE ExportImage(IFileIdentifier* fileID, const VectorWorks::SExportImageOptions& options) override;
    bool VCOM_CALLTYPE SetWebPaletteVisibility(const VWIID& iidWebPalette, bool visible) override;
    bool VCOM_CALLTYPE IsDocumentReady() override;

private:
    SimulatedVectorworks::Impl& host_;
};

}  // namespace vwsim
