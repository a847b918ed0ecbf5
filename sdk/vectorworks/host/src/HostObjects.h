#pragma once
// The host's own objects and the ledger that counts their references.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "simhost/LoadedLibrary.h"
#include "vwsim/SimulatedVectorworks.h"

namespace vwsim {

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
    Sint32 AddRef() override { return ledger_.AddRef(entry_); }
    Sint32 Release() override { return ledger_.Release(entry_); }
    void SetEntry(size_t entry) { entry_ = entry; }
    Sint32 References() const { return ledger_.References(entry_); }

protected:
    ObjectLedger& ledger_;
    size_t entry_ = 0;
};

class PageObjects;
class FileIdentifier;

struct SimulatedVectorworks::Impl : IVWHostCallback, IVWServiceTable {
    Impl(SimulatedVectorworks& host, const std::filesystem::path& pluginPath);
    ~Impl();

    // IVWHostCallback
    IVWServiceTable* GetServiceTable(Sint32 moduleVersion) override;
    // IVWServiceTable
    Sint32 MakeObject(const VWIID& iid, IVWUnknown** outObject) override;
    Sint32 RegisterExtension(void* moduleInfo, const VWIID& extension, const VWIID& category, bool enabled) override;
    void LastReferenceGone(IVWUnknown* object) override;
    Sint32 BindMemoryPartition(const char* name) override;
    void ObjectDestroyed(IVWUnknown* object) override;

    // What the host's objects ask of the host.
    bool CreationFails(ObjectKind kind) const;
    Sint32 ExistsFailure(const std::filesystem::path& folder) const;
    std::optional<bool> ExistsAnswer(const std::filesystem::path& folder) const;
    Sint32 CreateFailure(const std::filesystem::path& folder) const;
    DialogAnswer AnswerFileDialog(const FileDialogRecord& record);
    DialogAnswer AnswerFolderDialog(const FolderDialogRecord& record);
    IVWUnknown* NewFolder(std::filesystem::path path);  // one reference for the caller
    void RunScript(const TXString& script);
    void RegisterFunction(const std::string& fullName);
    bool CaptureAllowed() const;
    Sint32 ExportView(const FileIdentifier& target, const ViewExportOptions& options);
    void OpenAddress(const std::string& address);
    Sint32 ShowWebPalette(const VWIID& extension, bool show);
    Records& MutableRecords() { return host.records_; }

    SimulatedVectorworks& host;
    ObjectLedger ledger;
    simhost::LoadedLibrary library;
    PluginModuleMainFn moduleMain = nullptr;
    PluginModuleVerFn moduleVer = nullptr;
    PluginModuleDeinitFn moduleDeinit = nullptr;
    IVWUnknown* sdk = nullptr;  // made once; counted like the others
    std::unique_ptr<PageObjects> pageObjects;
};

// The page objects of the palette: both run scripts in the web view.
class PageObjects : public IWebJSDefinitionContext, public IWebJSScriptRunner {
public:
    explicit PageObjects(SimulatedVectorworks::Impl& host) : host_(host) {}

    // IWebJSDefinitionContext
    IWebJSScriptRunner* GetScriptRunner() override { return this; }
    void RunScript(const TXString& script) override { host_.RunScript(script); }
    void RegisterFunction(const TXString& fullName) override { host_.RegisterFunction(fullName.GetStdString()); }

private:
    SimulatedVectorworks::Impl& host_;
};

class FolderIdentifier : public Counted<IFolderIdentifier> {
public:
    FolderIdentifier(ObjectLedger& ledger, SimulatedVectorworks::Impl& host) : Counted(ledger), host_(host) {}
    static const char* Kind() { return "folder identifier"; }

    Sint32 Set(Sint32 folderSpecifier, bool userFolder, const TXString& subFolder) override;
    Sint32 Set(const TXString& fullPath) override;
    Sint32 ExistsOnDisk(bool& outExists) override;
    Sint32 GetFullPath(TXString& outPath) override;
    Sint32 CreateOnDisk() override;

    // Where it is on disk (empty: nowhere), and the host's name for it.
    const std::filesystem::path& Path() const { return path_; }
    const std::string& Text() const { return text_; }
    void SetPath(std::filesystem::path path);

private:
    SimulatedVectorworks::Impl& host_;
    std::filesystem::path path_;
    std::string text_;
};

class FileIdentifier : public Counted<IFileIdentifier> {
public:
    FileIdentifier(ObjectLedger& ledger, SimulatedVectorworks::Impl& host) : Counted(ledger), host_(host) {}
    static const char* Kind() { return "file identifier"; }

    Sint32 Set(IFolderIdentifier* folder, const TXString& fileName) override;
    Sint32 GetFileFullPath(TXString& outPath) override;

    // From a host path text (a dialog's choice).
    void SetText(const std::string& text);
    const std::filesystem::path& Path() const { return path_; }
    const std::string& Text() const { return text_; }

private:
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

    void SetTitle(const TXString& title) override { record_.title = title.GetStdString(); }
    void SetDefaultFileName(const TXString& fileName) override { record_.defaultFileName = fileName.GetStdString(); }
    void SetDefaultFolder(IFolderIdentifier* folder) override;
    Sint32 GetSelectedFile(size_t index, IFileIdentifier* outFile) override;
    Sint32 RunOpenDialog() override { return Run(false); }
    Sint32 RunSaveDialog() override { return Run(true); }

private:
    Sint32 Run(bool saveForm);

    SimulatedVectorworks::Impl& host_;
    FileDialogRecord record_;
    StartFolder startFolder_;
    std::optional<std::string> selected_;  // host path text
};

class FolderChooserDialog : public Counted<IFolderChooserDialog> {
public:
    FolderChooserDialog(ObjectLedger& ledger, SimulatedVectorworks::Impl& host) : Counted(ledger), host_(host) {}
    static const char* Kind() { return "folder dialog"; }

    void SetTitle(const TXString& title) override { record_.title = title.GetStdString(); }
    Sint32 GetSelectedPath(IFolderIdentifier** outFolder) override;
    void SetDefaultFolder(IFolderIdentifier* folder) override;
    Sint32 RunDialog() override;

private:
    SimulatedVectorworks::Impl& host_;
    FolderDialogRecord record_;
    StartFolder startFolder_;
    std::optional<DialogAnswer> answer_;
};

class MainInterface : public Counted<ISDK> {
public:
    MainInterface(ObjectLedger& ledger, SimulatedVectorworks::Impl& host) : Counted(ledger), host_(host) {}
    static const char* Kind() { return "main interface"; }

    bool IsViewCaptureAllowed() override;
    Sint32 ExportViewImage(IFileIdentifier* file, const ViewExportOptions& options) override;
    bool OpenURLInDefaultBrowser(const TXString& address) override;
    Sint32 ShowWebPalette(const VWIID& paletteExtension, bool show, void* menuContext) override;

private:
    SimulatedVectorworks::Impl& host_;
};

}  // namespace vwsim
