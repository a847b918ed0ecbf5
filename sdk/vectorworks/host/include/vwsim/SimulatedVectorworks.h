#pragma once
// A small, controllable Vectorworks host. It loads a library plug-in by path,
// runs the entry points in the host's order, makes host objects by identifier,
// shows the plug-in's web palette in a pluggable web view and lets the caller
// decide every answer the host would give. Tests and the host simulator use
// it the same way; the plug-in only ever sees the stand-in SDK, and the host
// reaches it only through the SDK's interfaces.
//
// Life of one instance (all calls on one thread, the host's UI thread):
//   constructor  loads the library, plugin_module_ver, plugin_module_main(-3);
//                throws std::runtime_error when the library or an entry point
//                is missing.
//   RunMenuCommand()  creates the menu extension (-4) on first use, asks it
//                once for its event sink (keeping the reference that hands
//                out) and sends it the do-interface message; the plug-in then
//                asks SetWebPaletteVisibility, which on first show creates the
//                palette extension (-4), reads title and size, asks the page
//                address (WebView::LoadAddress) and fetches the JavaScript
//                provider by sink query.
//   PageLoaded() the page is ready: the provider's OnInit (scripts and
//                registrations reach the WebView and the records).
//   CallFunction(name, args)  a page call, handed to the provider's OnFunction
//                as is: on this thread for a function registered with
//                AddFunctionSync (or not registered at all), on a thread of its
//                own, as the host's JavaScript thread would, for one registered
//                with AddFunction.
//   destructor   releases the host's references (the sinks first, then the
//                extensions), plugin_module_deinit, unloads the library.
//
// Releases. When one of the plug-in's objects tells the host that its last
// reference is gone (GS_VWNotifyDeleteInterface), the host records it and,
// for an extension object it made, sends the release request (-5) at once,
// as Vectorworks does. An extension whose count never reaches zero is
// released at unload all the same.
//
// Resources. ISDK::GetVWResourceString reads "<package>/<path>" from the
// resource package <package>.vwr beside the plug-in library (VWStringsFile.h).
//
// Paths. The host names every place in its Windows form (C:\Users\...), as
// Vectorworks does on Windows: folder and file identifiers' full paths, the
// dialogs' start folders, the view exports. Only where the host touches the
// disk does a text become a native path, through the SimulatedDrive; the
// plug-in's own C library calls reach the drive through simhost/DriveFiles.h,
// installed for the host's lifetime. Dialog answers must name places under
// C:/ or C:\ (Confirm and Push throw std::invalid_argument otherwise). The
// base folder for kExternalDataFolder with the user flag is a native folder on
// the drive, given at construction (std::invalid_argument when it is not).
//
// Page log. Records::page lists, in the order the page saw them, every
// script run in it (from the init context and from the palette's frame)
// and every function registered, so a test can check that one came before
// the other. Records::scripts and Records::registeredFunctions hold the same
// texts, each kind on its own.
//
// Host objects. Every object the host makes (main SDK interface, folder and
// file identifiers, dialogs) is counted; LiveObjects() lists those still
// referenced, so a test can show the plug-in holds none after a call.
// Objects are kept until the host goes, so a release too many is counted in
// OverReleases() instead of touching freed memory.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VectorworksSDK.h"
#include "simhost/DriveFiles.h"
#include "simhost/SimulatedDrive.h"
#include "tavro/Utf.h"

namespace vwsim {

// --- Pluggable web view ----------------------------------------------------------

// What the host's embedded browser is asked to do. Texts are UTF-8.
class WebView {
public:
    virtual ~WebView() = default;
    virtual void LoadAddress(const std::string& address) = 0;
    // Every script the plug-in runs, from the init context and from the
    // palette's frame, in order.
    virtual void RunScript(const std::string& script) = 0;
    // The same script in the host string's own form (UTF-16), for a web view
    // that takes it so and spares a copy of a long text; by default it is
    // converted and handed to RunScript.
    virtual void RunHostScript(const std::u16string& script) { RunScript(tavro::Utf16ToUtf8(script)); }
    virtual void RegisterFunction(const std::string& fullName) = 0;
};

// --- Dialogs ------------------------------------------------------------------------

struct FileDialogRecord {
    bool saveForm = false;
    std::optional<std::string> title;   // unset: the host's default title
    std::string defaultFileName;
    std::string defaultFolder;          // host path text; empty when none was given
};

struct FolderDialogRecord {
    std::optional<std::string> title;
    std::string defaultFolder;          // host path text; empty when none was given
};

struct DialogAnswer {
    enum class Kind {
        kConfirm,           // with hostPath
        kCancel,
        kEmptySelection,    // folder dialog: confirmed, but the selected folder has an empty path
        kSelectionFailure,  // folder dialog: confirmed, but asking for the selection fails
    };
    Kind kind = Kind::kCancel;
    std::string hostPath;  // under C:/ or C:\, mapped through the drive

    static DialogAnswer Confirm(std::string hostPath);
    static DialogAnswer Cancel() { return {Kind::kCancel, {}}; }
};

class DialogAnswerer {
public:
    virtual ~DialogAnswerer() = default;
    virtual DialogAnswer AnswerFileDialog(const FileDialogRecord& dialog) = 0;
    virtual DialogAnswer AnswerFolderDialog(const FolderDialogRecord& dialog) = 0;
};

// Answers from a queue, first in first out; cancels when the queue is empty.
class QueuedDialogAnswerer : public DialogAnswerer {
public:
    void Push(DialogAnswer answer);
    DialogAnswer AnswerFileDialog(const FileDialogRecord&) override { return Next(); }
    DialogAnswer AnswerFolderDialog(const FolderDialogRecord&) override { return Next(); }

private:
    DialogAnswer Next();
    std::deque<DialogAnswer> answers_;
};

// --- Records ------------------------------------------------------------------------

struct RegisteredExtension {
    VWIID extension;
    VWGroupID category;
    bool cacheIt = false;
};

struct ShowPaletteRequest {
    VWIID extension;
    bool show = false;
};

struct ViewExportRecord {
    std::string targetPath;  // host path text
    VectorWorks::SExportImageOptions options;
};

// One step of the page log: a script run in the page or a function registered.
struct PageEntry {
    enum class Kind { kScript, kRegistration };
    Kind kind = Kind::kScript;
    std::string text;  // the script, or the function's full dotted name

    static PageEntry Script(std::string text) { return {Kind::kScript, std::move(text)}; }
    static PageEntry Registration(std::string text) { return {Kind::kRegistration, std::move(text)}; }
    friend bool operator==(const PageEntry& a, const PageEntry& b) { return a.kind == b.kind && a.text == b.text; }
};

struct Records {
    std::vector<RegisteredExtension> extensions;
    // One each per module binding: the SDK version the module announced and
    // the memory partition it bound.
    std::vector<Sint32> announcedVersions;
    std::vector<std::string> memoryPartitions;
    std::vector<ShowPaletteRequest> shownPalettes;
    std::vector<std::string> loadedAddresses;
    std::vector<std::string> registeredFunctions;
    // Those of them registered with AddFunction, whose calls the host makes
    // off its UI thread.
    std::vector<std::string> asyncFunctions;
    // Page calls the host handed the provider off its UI thread.
    int callsOffUiThread = 0;
    std::vector<std::string> scripts;
    std::vector<std::string> openedAddresses;
    std::vector<ViewExportRecord> viewExports;
    std::vector<FileDialogRecord> fileDialogs;
    std::vector<FolderDialogRecord> folderDialogs;
    // GS_VWNotifyDeleteInterface, in order; only the addresses are kept.
    std::vector<const IVWUnknown*> lastReferenceNotices;
    // Objects a release request (-5) destroyed: the plug-in cleared the
    // reference it was handed.
    std::vector<const IVWUnknown*> destroyedObjects;
    std::vector<PageEntry> page;  // scripts and registrations, interleaved in order
    // Every text a folder identifier was set from as a full path, as received;
    // one over 4 KiB as its first 64 bytes, "... (", its length, " bytes,
    // fnv1a64 ", its digest in hex and ")".
    std::vector<std::string> folderPathTexts;
    // Dialogs whose start folder identifier had no reference left when they ran.
    int startFoldersReleasedEarly = 0;
    // Resource strings looked up in vain ("<file>: <key>") where the plug-in
    // did not allow an empty result.
    std::vector<std::string> missingResourceStrings;
};

struct LiveObject {
    std::string kind;  // "folder identifier", "file identifier", "file dialog", "folder dialog"
    Sint32 references = 0;
};

// Kinds of host objects whose creation a test can make fail.
enum class ObjectKind { kFolderIdentifier, kFileIdentifier, kFileDialog, kFolderDialog };

// Writes the current view into the native path; answers the export's result,
// 0 when done (ISDK::ExportImage then answers true).
using ViewExporter = std::function<Sint32(const std::filesystem::path& target)>;

// What a broken view export leaves at its target.
enum class ExportLeaves {
    kTargetAsItWas,  // nothing written: an earlier file stays, or there is none
    kEmptyFile,      // created or truncated, nothing in it (what a full disk leaves)
};

// --- The host ------------------------------------------------------------------------

class SimulatedVectorworks {
public:
    SimulatedVectorworks(const std::filesystem::path& pluginPath, simhost::SimulatedDrive drive,
                         std::filesystem::path baseFolder);
    ~SimulatedVectorworks();
    SimulatedVectorworks(const SimulatedVectorworks&) = delete;
    SimulatedVectorworks& operator=(const SimulatedVectorworks&) = delete;

    // --- Driving the plug-in
    Sint32 ModuleVersion() const { return moduleVersion_; }
    // One raw plugin_module_main call, with this host's callback.
    Sint32 CallModuleMain(Sint32 action, const VWIID& iid, IVWUnknown*& object);
    // plugin_module_deinit out of turn (the destructor calls it again).
    void CallModuleDeinit();
    void RunMenuCommand();
    // The host is done with the menu: it lets go of the event sink, then of
    // its menu reference (the last one, unless a reference was leaked), which
    // leads to the release request (-5). The destructor does the same unless
    // this ran.
    void ReleaseMenuExtension();
    // Both learnt from the registrations (-3); null when not registered.
    const VWIID* MenuExtensionId() const;
    const VWIID* PaletteExtensionId() const;
    // The extension objects the host holds, created on demand (null when -4
    // fails). The host keeps one reference on each.
    VectorWorks::Extension::IExtensionMenu* MenuExtension();
    VectorWorks::Extension::IExtensionWebPalette* PaletteExtension();
    // Set once the palette was shown: the provider the palette handed out.
    VectorWorks::Extension::IWebJavaScriptProvider* Provider() const { return provider_; }
    bool PaletteOpen() const { return provider_ != nullptr || paletteShown_; }
    std::string PaletteTitle();
    // Width and height; 0 and 0 when the palette gives no initial size.
    std::pair<ViewCoord, ViewCoord> PaletteDefaultSize();
    // Asks the palette for its page address again (what a reload would load).
    std::string AskPageAddress();
    void PageLoaded();
    void CallFunction(const std::string& fullName, const std::vector<nlohmann::json>& arguments);

    // --- Controls
    void SetWebView(WebView* view) { webView_ = view; }                // null: records only
    void SetDialogAnswerer(DialogAnswerer* answerer) { answerer_ = answerer; }  // null: cancel all
    // What ISDK::IsDocumentReady answers (true unless set): whether a
    // document is open and ready, the condition for a view capture.
    void SetCaptureAllowed(bool allowed) { captureAllowed_ = allowed; }
    // Default: writes a small real PNG (DefaultViewImage.h) and answers 0.
    void SetViewExporter(ViewExporter exporter) { exporter_ = std::move(exporter); }
    // The export answers code (0: as if done) and leaves its target as said
    // instead of writing the view; SetViewExporter replaces it.
    void BreakViewExport(Sint32 code, ExportLeaves leaves);
    // The exists-on-disk query / create-on-disk call for that native folder
    // answers the code instead (0 lifts the failure).
    void FailExistsQuery(const std::filesystem::path& folder, Sint32 code);
    void FailCreate(const std::filesystem::path& folder, Sint32 code);
    // The exists-on-disk query for that folder answers this instead of
    // looking at the disk.
    void SetExistsAnswer(const std::filesystem::path& folder, bool exists);
    // The exists-on-disk query for that folder throws std::bad_alloc, as a
    // host out of memory would.
    void ThrowFromExistsQuery(const std::filesystem::path& folder);
    // The host makes no object of that kind (true) or again does (false).
    void FailObjectCreation(ObjectKind kind, bool fail = true);
    // As a broken host might: from the plug-in's next entry call on, the host
    // hands out no main SDK interface, or no VCOM table at all (which
    // withholds the main interface and every other object too, and takes no
    // registrations). false lifts it.
    void WithholdMainInterface(bool withhold = true) { withholdMainInterface_ = withhold; }
    void WithholdServiceTable(bool withhold = true) { withholdServiceTable_ = withhold; }

    // --- Records
    // Records::scripts and the scripts among Records::page keep every text
    // (the default), or none: a long session would pile up its previews'
    // texts, and a recorder of its own (the simulator's transcript) keeps
    // what it needs of them.
    void RecordScriptTexts(bool keep) { recordScriptTexts_ = keep; }
    const Records& GetRecords() const { return records_; }
    void ClearRecords();
    // Folder/file identifiers and dialogs still referenced by anyone.
    std::vector<LiveObject> LiveObjects() const;
    // How many objects of that kind the host made since it started.
    int MadeObjects(ObjectKind kind) const;
    // The host keeps one reference itself; a module holding none leaves it at 1.
    Sint32 MainInterfaceReferences() const;
    int OverReleases() const;
    const simhost::SimulatedDrive& Drive() const { return drive_; }
    const std::filesystem::path& BaseFolder() const { return baseFolder_; }

    // --- Used by the host's own objects
    struct Impl;

private:
    friend struct Impl;
    bool ShowWebPalette(const VWIID& extension, bool show);
    // GS_VWNotifyDeleteInterface for one of the module's objects.
    void LastReferenceGone(IVWUnknown* object);

    simhost::SimulatedDrive drive_;
    simhost::DriveMapping mapping_;
    std::filesystem::path baseFolder_;
    std::unique_ptr<Impl> impl_;
    Sint32 moduleVersion_ = 0;

    WebView* webView_ = nullptr;
    DialogAnswerer* answerer_ = nullptr;
    bool captureAllowed_ = true;
    ViewExporter exporter_;
    std::map<std::string, Sint32> existsFailures_;
    std::map<std::string, Sint32> createFailures_;
    std::map<std::string, bool> existsThrows_;
    std::map<std::string, bool> existsAnswers_;
    std::map<ObjectKind, bool> creationFailures_;
    bool withholdMainInterface_ = false;
    bool withholdServiceTable_ = false;
    Records records_;
    bool recordScriptTexts_ = true;
    // The page functions registered with AddFunction: their calls go off the UI thread.
    std::set<std::string> asyncFunctionNames_;

    IVWUnknown* menuObject_ = nullptr;
    IVWUnknown* paletteObject_ = nullptr;
    VectorWorks::Extension::IMenuEventSink* menuSink_ = nullptr;
    VectorWorks::Extension::IWebJavaScriptProvider* provider_ = nullptr;
    bool paletteShown_ = false;
};

}  // namespace vwsim
