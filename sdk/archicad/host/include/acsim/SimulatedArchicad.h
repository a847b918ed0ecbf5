#pragma once
// A small, controllable Archicad 28 for tests and the host simulator.
//
// Contract (kept stable; the host simulator builds on it):
//  - One SimulatedArchicad exists at a time (each host module has one seam,
//    see InstallHostSeam in the seams of DG, InputOutput, GSUtils and Shell). Its
//    constructor loads the add-on library by path (nothing is called yet but
//    GetExportedFuncAddrs, whose record EntryRecordBytes() shows), installs
//    the host sides of the stand-in modules and maps "C:/" and "C:\" path
//    texts below drive.Root(). The destructor calls the release entry if the
//    add-on was initialised and not yet released, unloads the library and
//    removes the host sides.
//  - Start() hands over the function table and calls CheckEnvironment,
//    RegisterInterface and Initialize (FreeData on release), throwing std::runtime_error when one fails. The
//    single steps exist for tests of the entries themselves.
//  - Host actions: MenuCommand (default 32500, 1), PaletteMessage 1..7 (7 via
//    QueryPaletteVisible), ProjectEvent (64 releases the palette),
//    ResizePalette, RequestPaletteClose, CallFunction. Palette messages and
//    project events reach the add-on as API_PaletteMessageID and
//    API_NotifyEventID values. An exception that
//    leaves the add-on's menu handler, palette callback or project event
//    handler is caught at the host's boundary, recorded in
//    Records::escapedExceptions ("<entry>: <message>") and answered with
//    APIERR_GENERAL.
//  - The browser control drives a BrowserPage (LoadURL, ExecuteJS,
//    RegisterObject with the function names in order); by default a
//    RecordingBrowserPage that records everything in order (Page()).
//  - CallFunction(object, function, argument) calls the registered
//    JS::Function with a JS value built from JSON: string (whole, a U+0000
//    included), number, bool, null (undefined), array, object (an empty
//    JS::Object); no argument, or
//    EmptyReference() as the argument or as an array item, means an empty
//    reference. It answers the result as JSON (true). An exception leaving
//    the callback becomes `exception` in the result ("Error: <message>"), as
//    a JavaScript exception in the page: the host never crashes. Only the
//    host's own family (GS::ClassCastException, GS::NullReferenceException)
//    may do so; any other exception (a standard one escaping a handler) is
//    a fault of the add-on and is also given as `defect`.
//  - GetControls() decide the answers: ACAPI_ProjectOperation_Save (default:
//    writes a real TIFF of a drawing), ACAPI_Conversion_ConvertMimePicture
//    (default: real TIFF to PNG of every picture handed over, unless the
//    picture cache is asked for; or an error, with or without a PNG handle
//    handed over), the host's clock (acsdk::HostNow), special folder 4 (a real
//    folder below the drive, or failure), folder creation and file faults,
//    the marker query, the default browser's answer, and the file dialogs
//    through a FileDialogAnswerer (default: cancel).
//  - GetRecords() hold what happened: registrations, keep-loaded requests,
//    reports (text as the host's printf-style report call formats it, see
//    ACAPI_WriteReport: "%s" reads its text in the system code page; alert), shell opens and browser opens (never launched),
//    every IO::File open with its OnNotFound, OpenMode and
//    AccessDeniedTreatment values,
//    the file dialogs shown with their settings, saves and conversions,
//    layout events (begin/resize/end), and the menu item flags.
//  - Paths: every place is named in its Windows form (C:\Users\...), as
//    Archicad names it on Windows: IO::Location texts, the special folder,
//    dialog requests, and the records (file opens, saves, shell opens). Only
//    where the host touches the disk does a text become a native path, through
//    the drive (simhost/SimulatedDrive.h); the add-on's own C library calls
//    reach the drive through simhost/DriveFiles.h. Dialog answers must name
//    places under C:/ or C:\ (ConfirmFiles and ConfirmFolder throw
//    std::invalid_argument otherwise). Controls::specialFolder is a native
//    folder on the drive; off the drive the query fails.
//  - Windows: the add-on opens documents with the real shell (ShellExecuteW),
//    so shellOpens stays empty there.
//  - Save and conversion go through the platform's own image codecs on every
//    system (Pictures.h).
//  - LiveAllocations() / LiveHandles() count memory manager blocks and
//    handles, for checking that a call leaves nothing behind; the add-on's
//    operator new allocates from the memory manager too.
//    acsdk::MemoryControl::FailAllocation makes one allocation fail.
//  - AddOnResources() is the host's own resource module on the add-on's
//    resources (the RS lookups read them as the add-on's code does).

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ACAPIHostInterface.hpp"
#include "DGSeam.hpp"
#include "acsim/Pictures.h"
#include "simhost/DriveFiles.h"
#include "simhost/LoadedLibrary.h"
#include "simhost/SimulatedDrive.h"

namespace acsim {

// --- Browser page -------------------------------------------------------------

class BrowserPage {
public:
    virtual ~BrowserPage() = default;
    virtual void LoadURL(const std::string& url) = 0;
    virtual void ExecuteJS(const std::string& script) = 0;
    // The same script in the host string's own form (UTF-16), for a page
    // that takes it so and spares a copy of a long text; by default it is
    // converted and handed to ExecuteJS.
    virtual void ExecuteHostJS(std::u16string_view script);
    virtual void RegisterObject(const std::string& name, const std::vector<std::string>& functions) = 0;
};

struct BrowserEvent {
    enum Kind { kRegisterObject, kLoadURL, kExecuteJS };
    Kind kind;
    std::string text;                    // object name, URL or script
    std::vector<std::string> functions;  // kRegisterObject only
};

class RecordingBrowserPage : public BrowserPage {
public:
    void LoadURL(const std::string& url) override { events.push_back({BrowserEvent::kLoadURL, url, {}}); }
    void ExecuteJS(const std::string& script) override { events.push_back({BrowserEvent::kExecuteJS, script, {}}); }
    void RegisterObject(const std::string& name, const std::vector<std::string>& functions) override {
        events.push_back({BrowserEvent::kRegisterObject, name, functions});
    }
    std::vector<std::string> Texts(BrowserEvent::Kind kind) const;
    std::vector<std::string> Scripts() const { return Texts(BrowserEvent::kExecuteJS); }
    std::vector<std::string> Urls() const { return Texts(BrowserEvent::kLoadURL); }

    std::vector<BrowserEvent> events;
};

// --- Controls ------------------------------------------------------------------------

using FileDialogAnswerer = std::function<DG::FileDialogAnswer(const DG::FileDialogRequest&)>;

// Answers for the answerer.
DG::FileDialogAnswer ConfirmFiles(std::vector<std::string> hostPaths);
DG::FileDialogAnswer ConfirmFolder(std::string hostPath);
DG::FileDialogAnswer Cancel();
// Confirmed, but the dialog yields an empty location.
DG::FileDialogAnswer ConfirmEmpty();

// A JSON value CallFunction turns into an empty reference, as argument or as
// an array item (a JSON null is an undefined value instead). It is nlohmann's
// discarded value, which no JSON text can produce.
nlohmann::json EmptyReference();

struct Controls {
    enum class SaveView { kWriteTiff, kFail, kWriteNothing };
    // kFailWithHandle: the PNG handle is allocated and handed over, and the
    // conversion still answers an error.
    enum class Convert { kReal, kFail, kNoHandle, kFailWithHandle };
    SaveView saveView = SaveView::kWriteTiff;
    Convert convert = Convert::kReal;
    // The drawing a save writes (RGBA rows, top first), encoded on each save.
    std::function<std::vector<std::uint8_t>(int width, int height)> drawing;
    int drawingWidth = 64;
    int drawingHeight = 48;
    // Or the view as its owner pictures it (the host simulator's keeps an
    // unchanged view's TIFF); the drawing and its size are then unused.
    std::shared_ptr<simhost::ViewPicture> view;
    // The conversion answers exactly the last saved TIFF's bytes with the PNG
    // it made of them before, without converting again (PictureCache), and
    // records that it did. Off: every conversion converts.
    bool pictureCache = false;
    // The conversion of a TIFF whose rows up to some row are those of the
    // last one converted encodes only the rows from there (ResumingConversion):
    // a changing view's pictures differ in their last rows. Off: every
    // conversion encodes the whole picture.
    bool resumeConversions = false;
    // Large freed blocks go back to the system, as a real host's allocator
    // gives them back (acsdk::MemoryControl::GiveBackLargeBlocks), from Start
    // on: a session's memory figures then show what is held, not what was
    // freed. Off: freed memory stays for the next use.
    bool giveBackLargeBlocks = false;

    // The time acsdk::HostNow answers; nothing means the system clock.
    std::optional<std::chrono::system_clock::time_point> time;

    // Special folder 4, a native folder on the drive; nothing means the query fails.
    std::optional<std::filesystem::path> specialFolder;

    // File layer faults.
    std::function<bool(const std::filesystem::path&)> failCreateFolder;
    bool failContains = false;
    bool failGetMenuItemFlags = false;  // ACAPI_MenuItem_GetMenuItemFlags answers an error and writes nothing
    bool failOpenForReading = false;
    bool failOpenForWriting = false;
    bool failReading = false;
    bool removeAfterWriting = false;  // a written file is gone once closed

    bool defaultBrowserAnswer = true;
    FileDialogAnswerer fileDialogs;  // null: every dialog is cancelled

    // Test-only: each script run in the page leaves a memory block or a
    // handle of the host allocated (until the host goes), to show that the
    // leak checks around a call can fail.
    enum class PlantedLeak { kNone, kBlock, kHandle };
    PlantedLeak plantedLeak = PlantedLeak::kNone;
};

// --- Records ------------------------------------------------------------------------

struct Records {
    struct MenuRegistration {
        Int16 menuStrResID, promptStrResID;
        Int32 position;  // APIMenuCodeID
        GSFlags flags;
    };
    struct PaletteRegistration {
        Int32 referenceID;
        GSFlags enableFlags;
        GS::Guid guid;
    };
    struct Report {
        std::string text;
        bool alert;
    };
    struct FileOpen {
        std::string path;  // as the add-on named it
        int onNotFound, openMode, accessDenied;
        bool operator==(const FileOpen& other) const {
            return path == other.path && onNotFound == other.onNotFound && openMode == other.openMode &&
                   accessDenied == other.accessDenied;
        }
    };
    struct Save {
        Int32 fileTypeID;
        Int32 colorDepth;
        // dithered, view2D, crop, keepSelectionHighlight
        std::array<UInt8, 4> options;
        std::string path;  // as the add-on named it
        bool restZero;     // every filler of both records is 0
    };
    struct Conversion {
        std::string sourceType, targetType;  // mimeIn, mimeOut
        GSSize sourceSize;
        bool inContainsMime;
        Int32 outDepth;
        bool targetEmptyOnEntry;
        bool restZero;  // every filler is 0
        bool fromCache = false;  // answered by the picture cache, not converted
        std::optional<int> resumedAtRow;  // encoded anew from this row on, the rest taken over
    };
    struct LayoutEvent {
        enum Kind { kBegin, kResize, kEnd };
        Kind kind;
        Int32 horizontal = 0, vertical = 0;
    };

    std::vector<MenuRegistration> menus;
    std::vector<Int16> menuHandlers;
    std::vector<PaletteRegistration> palettes;
    std::vector<GSFlags> projectEventMasks;
    int keepLoadedRequests = 0;
    std::vector<Report> reports;
    std::vector<FileOpen> fileOpens;
    std::vector<std::string> escapedExceptions;  // "<entry>: <message>"
    std::vector<std::string> shellOpens;    // as the add-on named them, UTF-8
    std::vector<std::string> browserOpens;  // addresses
    std::vector<DG::FileDialogRequest> dialogs;
    std::vector<Save> saves;
    std::vector<Conversion> conversions;
    std::vector<LayoutEvent> layout;
    std::vector<bool> itemsEnabled;
    int markerQueries = 0;
    GSFlags menuItemFlags = 0;  // item (32500, 1)
};

struct Describe {
    API_AddonType type;
    std::string name;
    std::string description;
};

struct CallResult {
    std::optional<nlohmann::json> value;   // the callback's result
    std::optional<std::string> exception;  // what the page would see thrown
    // A standard (or unknown) exception left the callback: its message.
    std::optional<std::string> defect;
};

struct Size {
    Int32 width = 0, height = 0;
    bool operator==(const Size& other) const { return width == other.width && height == other.height; }
};


class SimulatedArchicad {
public:
    SimulatedArchicad(const std::filesystem::path& addOnPath, simhost::SimulatedDrive drive);
    ~SimulatedArchicad();
    SimulatedArchicad(const SimulatedArchicad&) = delete;
    SimulatedArchicad& operator=(const SimulatedArchicad&) = delete;

    // --- Loading ------------------------------------------------------------------
    const std::array<std::uint8_t, 120>& EntryRecordBytes() const { return entryBytes_; }
    GSErrCode Connect();
    // CheckEnvironment, RegisterInterface, Initialize, FreeData.
    Describe CheckEnvironment();
    GSErrCode RegisterInterface();
    GSErrCode Initialize();
    GSErrCode FreeData();
    void Start();

    // --- Host actions -------------------------------------------------------------
    GSErrCode MenuCommand(Int16 menuResID = 32500, Int32 itemIndex = 1);
    // Any ids, delivered to the handler installed for handlerMenu.
    GSErrCode MenuCommandTo(Int16 handlerMenu, Int16 menuResID, Int32 itemIndex);
    GSErrCode PaletteMessage(Int32 message, Int64 param = 0);
    bool QueryPaletteVisible();
    GSErrCode ProjectEvent(Int32 eventCode);
    void ResizePalette(Int32 horizontalChange, Int32 verticalChange);
    bool RequestPaletteClose();
    // Flags the host keeps for the menu item (32500, 1), e.g. set by itself.
    void SetMenuItemFlags(GSFlags flags) { records_.menuItemFlags = flags; }
    CallResult CallFunction(const std::string& objectName, const std::string& functionName,
                            const std::optional<nlohmann::json>& argument);

    // --- State ----------------------------------------------------------------------
    bool HasPalette() const;
    bool PaletteVisible() const;
    bool PaletteItemsEnabled() const;
    std::optional<Size> PaletteSize() const;
    std::optional<Size> BrowserSize() const;
    std::optional<std::string> PaletteTitle() const;
    const simhost::SimulatedDrive& Drive() const { return drive_; }
    static std::size_t LiveAllocations();
    static std::size_t LiveHandles();
    GSResModule AddOnResources() const { return resources_; }

    Controls& GetControls() { return controls_; }
    const Records& GetRecords() const { return records_; }
    void SetPage(BrowserPage* page) { page_ = page ? page : &recordingPage_; }
    RecordingBrowserPage& Page() { return recordingPage_; }

    // --- Host side (the function table and the module seams) -----------------------
    struct Impl;

private:
    friend struct Impl;
    DG::Palette* FindPalette() const;
    // Calls into the add-on; what escapes is recorded, never passed on.
    template <class Entry>
    GSErrCode AtBoundary(const std::string& entry, Entry&& call);

    simhost::SimulatedDrive drive_;
    simhost::DriveMapping mapping_;
    Controls controls_;
    Records records_;
    RecordingBrowserPage recordingPage_;
    BrowserPage* page_ = &recordingPage_;
    std::unique_ptr<simhost::LoadedLibrary> library_;
    std::unique_ptr<Impl> impl_;
    std::array<std::uint8_t, 120> entryBytes_{};
    GSResModule resources_ = -1;
    std::vector<void*> plantedBlocks_;
    std::vector<GSHandle> plantedHandles_;
    API_EntryRecord entry_{};
    bool initialized_ = false;

    std::vector<std::pair<Int16, APIMenuCommandProc*>> menuHandlers_;
    APIPaletteControlCallBackProc* paletteCallback_ = nullptr;
    std::optional<Records::PaletteRegistration> palette_;
    APIProjectEventHandlerProc* projectEventHandler_ = nullptr;
    GSFlags projectEventMask_ = 0;
};

}  // namespace acsim
