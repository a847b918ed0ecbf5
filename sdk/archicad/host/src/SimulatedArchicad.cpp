/*
 * Loads an add-on library into the process and plays the host to it, so that a test can drive the
 * add-on and see what it asked for. The constructor installs the host seams and the clock, then
 * loads the library and has it fill its entry record; Start then runs the entries in the order a
 * host does. Calls the add-on makes come back through the function table or the seams, both ending
 * in Impl, which notes them in records_ and takes its answers from controls_. Menu commands,
 * palette messages, project events and script calls go the other way, through the handlers and
 * objects the add-on registered. The seams, the clock and `current` are process-wide, so a second
 * host must wait until the first is destroyed.
 */
#include "acsim/SimulatedArchicad.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>


#include "GSUtilsSeam.hpp"
#include "HostClock.hpp"
#include "HostText.h"
#include "IOSeam.hpp"
#include "MemoryControl.hpp"
#include "RS.hpp"
#include "Shell.hpp"
#include "simhost/LoadedLibrary.h"
#include "tavro/Utf.h"

namespace acsim {
namespace {

// Set before the seams and the library are in place, and cleared by the destructor or by a
// constructor that fails. Impl::From falls back to it when a call carries no context.
SimulatedArchicad* current = nullptr;  // one simulated host at a time

constexpr Int16 kTavroMenu = 32500;

using acsdk::FromUtf8;
using acsdk::Utf8;

// Used to record whether the add-on zeroed the filler bytes of its records. A size of 0 counts as
// all zero.
bool AllZero(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    return std::all_of(p, p + size, [](unsigned char b) { return b == 0; });
}

// Turns a test's argument into what a script engine would hand to the add-on. Arrays are converted
// item by item, at any depth; an object becomes an unnamed JS::Object without its members.
GS::Ref<JS::Base> ToJsValue(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return GS::Ref<JS::Base>(new JS::Value(FromUtf8(value.get<std::string>())));
        case nlohmann::json::value_t::boolean: return GS::Ref<JS::Base>(new JS::Value(value.get<bool>()));
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return GS::Ref<JS::Base>(new JS::Value(static_cast<Int32>(value.get<std::int64_t>())));
        case nlohmann::json::value_t::number_float: return GS::Ref<JS::Base>(new JS::Value(value.get<double>()));
        case nlohmann::json::value_t::array: {
            GS::Ref<JS::Array> array(new JS::Array());
            for (const auto& item : value) array->AddItem(ToJsValue(item));
            return array;
        }
        case nlohmann::json::value_t::object: return GS::Ref<JS::Base>(new JS::Object(GS::UniString()));
        // A discarded value becomes a reference to nothing, whereas a JSON null takes the default
        // branch and becomes a real JS::Value with no content. The add-on can tell the two apart,
        // so a test can pass either.
        case nlohmann::json::value_t::discarded: return GS::Ref<JS::Base>();  // EmptyReference()
        default: return GS::Ref<JS::Base>(new JS::Value());
    }
}

// The way back from ToJsValue, for the add-on's results. A null reference and a JS::Value of a
// type not listed below both come out as JSON null, and an object comes out as {} whatever it
// holds.
nlohmann::json ToJson(const GS::Ref<JS::Base>& value) {
    if (value == nullptr) return nullptr;
    const JS::Base* base = value;
    if (const auto* plain = dynamic_cast<const JS::Value*>(base)) {
        switch (plain->GetType()) {
            case JS::Value::BOOL: return plain->GetBool();
            case JS::Value::INTEGER: return plain->GetInteger();
            case JS::Value::DOUBLE: return plain->GetDouble();
            case JS::Value::STRING: return Utf8(plain->GetString());
            default: return nullptr;
        }
    }
    if (const auto* array = dynamic_cast<const JS::Array*>(base)) {
        nlohmann::json items = nlohmann::json::array();
        for (const auto& item : array->GetItemArray()) items.push_back(ToJson(item));
        return items;
    }
    return nlohmann::json::object();
}

// The host's report call reads its format as printf does, for the directives
// the add-on can use; any other "%" sequence is kept as it is written. An
// 8-bit text argument is in the system code page, as the host's texts are
// unless they say otherwise.
std::string FormatReport(const std::string& utf8Format, std::va_list arguments) {
    std::string text;
    for (const char* p = utf8Format.c_str(); *p != '\0'; ++p) {
        // A "%" that ends the format is kept as text. Without this test the step in the switch
        // would land on the terminator and the loop would then run past the end of the string.
        if (*p != '%' || p[1] == '\0') {
            text += *p;
            continue;
        }
        // Steps onto the character after "%", and the loop's own step then leaves it behind. With
        // the argument 5, "n=%d%%" gives "n=5%": "%d" takes the 5 and "%%" takes no argument.
        switch (*++p) {
            case '%': text += '%'; break;
            case 's': {
                const char* argument = va_arg(arguments, const char*);
                text += argument ? Utf8(GS::UniString(argument, CC_Default)) : "(null)";
                break;
            }
            case 'd': text += std::to_string(va_arg(arguments, int)); break;
            // Both characters are kept and no argument is taken, so "%x" appears in the report as
            // "%x".
            default: text += '%'; text += *p;
        }
    }
    return text;
}

}  // namespace

// A marker for "no value at all", which ToJsValue turns into a null reference. JSON null could not
// serve, since it already stands for an existing value without content.
nlohmann::json EmptyReference() { return nlohmann::json(nlohmann::json::value_t::discarded); }

// --- Answers for the file dialogs ---------------------------------------------------

DG::FileDialogAnswer ConfirmFiles(std::vector<std::string> hostPaths) {
    // Each path is checked here, where the test builds its answer, and before the list is moved
    // into it.
    for (const std::string& path : hostPaths) simhost::SimulatedDrive::RequireDrivePath(path, "a dialog answer");
    return {true, std::move(hostPaths), {}};
}
DG::FileDialogAnswer ConfirmFolder(std::string hostPath) {
    simhost::SimulatedDrive::RequireDrivePath(hostPath, "a dialog answer");
    return {true, {}, std::move(hostPath)};
}
// The confirmed flag is what separates this from ConfirmEmpty: here the user dismissed the dialog,
// there the dialog was confirmed but names neither files nor a folder.
DG::FileDialogAnswer Cancel() { return {false, {}, {}}; }
DG::FileDialogAnswer ConfirmEmpty() { return {true, {}, {}}; }

// Keeps the order in which the events arrived and any repeats; with no event of the kind the list
// is empty.
std::vector<std::string> RecordingBrowserPage::Texts(BrowserEvent::Kind kind) const {
    std::vector<std::string> texts;
    for (const BrowserEvent& event : events)
        if (event.kind == kind) texts.push_back(event.text);
    return texts;
}

// --- Host side --------------------------------------------------------------------------

void BrowserPage::ExecuteHostJS(std::u16string_view script) { ExecuteJS(tavro::Utf16ToUtf8(script)); }

// One object serves all four seams, so the overrides reach the host through the `host` reference.
// The function table needs plain function pointers, so its entries are static and find their host
// with From. The picture cache and the resumable conversion live here because they carry state
// from one save or conversion to the next.
struct SimulatedArchicad::Impl : IO::HostSeam, DG::HostSeam, OSUtils::HostSeam, Shell::HostSeam {
    explicit Impl(SimulatedArchicad& host) : host(host) {}
    SimulatedArchicad& host;
    PictureCache cache;  // only with Controls::pictureCache
    ResumingConversion resuming;  // only with Controls::resumeConversions

    // The view a save writes when no owner pictures it: the drawing of the
    // controls as they are at the save, encoded anew each time.
    simhost::ViewPicture DrawnView() const {
        // The lambda holds controls_ by reference and reads it when the picture is drawn, so a
        // test may change the drawing or its size between two saves.
        return simhost::ViewPicture(
            [&controls = host.controls_] {
                // Read once, so that the raster's stated size and the pixels drawn for it agree.
                const int width = controls.drawingWidth, height = controls.drawingHeight;
                return simhost::Raster{width, height,
                                       controls.drawing ? controls.drawing(width, height)
                                                        : DrawDefaultPicture(width, height)};
            },
            simhost::ViewPicture::Keep::kNothing);
    }

    // Initialize passes the host's own address as the context, and the cast relies on getting that
    // same pointer back. The entries that run earlier, such as registerInterface, are given no
    // context, so their calls may arrive with null and go to `current`.
    static SimulatedArchicad& From(API_HostContext context) {
        return context ? *static_cast<SimulatedArchicad*>(context) : *current;
    }

    // --- The function table --------------------------------------------------------
    static GSErrCode RegisterMenu(API_HostContext context, short menu, short prompt, APIMenuCodeID position,
                                  GSFlags flags) {
        // Accepts any menu and keeps repeats. InstallMenuHandler looks in this list, so a menu
        // must be registered before its handler can be installed.
        From(context).records_.menus.push_back({menu, prompt, position, flags});
        return NoError;
    }
    static GSErrCode InstallMenuHandler(API_HostContext context, short menu, APIMenuCommandProc* handler) {
        SimulatedArchicad& host = From(context);
        const bool registered = std::any_of(host.records_.menus.begin(), host.records_.menus.end(),
                                            [&](const Records::MenuRegistration& r) { return r.menuStrResID == menu; });
        // A refused handler leaves no trace in the records.
        if (!registered || handler == nullptr) return APIERR_GENERAL;
        host.records_.menuHandlers.push_back(menu);
        // Handlers are searched from the front, so if a menu gets two, commands go to the one
        // installed first.
        host.menuHandlers_.emplace_back(menu, handler);
        return NoError;
    }
    static GSErrCode RegisterModelessWindow(API_HostContext context, Int32 referenceID,
                                            APIPaletteControlCallBackProc* callback, GSFlags enableFlags,
                                            const API_Guid* guid) {
        SimulatedArchicad& host = From(context);
        if (callback == nullptr || guid == nullptr) return APIERR_GENERAL;
        host.records_.palettes.push_back({referenceID, enableFlags, APIGuid2GSGuid(*guid)});
        // The records keep every registration, while palette_ and the callback follow the latest
        // one. They are set together, so a callback that is not null means that palette_ holds a
        // value.
        host.palette_ = host.records_.palettes.back();
        host.paletteCallback_ = callback;
        return NoError;
    }
    static GSErrCode CatchProjectEvent(API_HostContext context, GSFlags mask, APIProjectEventHandlerProc* handler) {
        SimulatedArchicad& host = From(context);
        host.records_.projectEventMasks.push_back(mask);
        // A later call replaces both mask and handler rather than adding to them. A null handler
        // is accepted, and ProjectEvent then delivers nothing.
        host.projectEventMask_ = mask;
        host.projectEventHandler_ = handler;
        return NoError;
    }
    static void KeepInMemory(API_HostContext context, bool keep) {
        // Counts the requests to stay loaded; a call with false changes nothing.
        if (keep) ++From(context).records_.keepLoadedRequests;
    }
    static void WriteReport(API_HostContext context, const GS::UniString* format, bool alert, std::va_list arguments) {
        // A null format is recorded as an empty report, and its arguments are left unread.
        From(context).records_.reports.push_back({format ? FormatReport(Utf8(*format), arguments) : "", alert});
    }
    // Only the item (32500, 1) is known.
    static bool KnownItem(const API_MenuItemRef* item) {
        return item != nullptr && item->menuResID == kTavroMenu && item->itemIndex == 1;
    }
    static GSErrCode GetMenuItemFlags(API_HostContext context, const API_MenuItemRef* item, GSFlags* flags) {
        SimulatedArchicad& host = From(context);
        // The failure switch affects reading alone; SetMenuItemFlags still works while it is on,
        // so a test can make the two calls differ.
        if (!KnownItem(item) || flags == nullptr || host.controls_.failGetMenuItemFlags) return APIERR_GENERAL;
        *flags = host.records_.menuItemFlags;
        return NoError;
    }
    static GSErrCode SetMenuItemFlags(API_HostContext context, const API_MenuItemRef* item, GSFlags* flags) {
        if (!KnownItem(item) || flags == nullptr) return APIERR_GENERAL;
        // Kept in the records and read back by GetMenuItemFlags, so the add-on sees the flags it
        // last set.
        From(context).records_.menuItemFlags = *flags;
        return NoError;
    }
    static GSErrCode SavePicture(API_HostContext context, const API_FileSavePars* save,
                                 const API_SavePars_Picture* picture) {
        return From(context).impl_->SaveView(save, picture);
    }
    static GSErrCode ConvertMimePicture(API_HostContext context, API_MimePicture* mime) {
        return From(context).impl_->ConvertPicture(mime);
    }
    static GSErrCode GetSpecFolder(API_HostContext context, API_SpecFolderID* id, IO::Location* location) {
        return From(context).impl_->SpecialFolder(id, location);
    }

    // Answers for the cache folder alone. Clearing Controls::specialFolder makes the host behave
    // as if it had no such folder.
    GSErrCode SpecialFolder(const API_SpecFolderID* id, IO::Location* location) {
        if (id == nullptr || location == nullptr || *id != API_CacheFolderID || !host.controls_.specialFolder)
            return APIERR_GENERAL;
        const std::filesystem::path& folder = *host.controls_.specialFolder;
        if (!host.drive_.Holds(folder)) return APIERR_GENERAL;  // off the drive it has no name of its own
        std::error_code error;
        // Creates missing parents as well. The error_code overload keeps a failure from throwing
        // through the add-on's call, and the location is given either way.
        std::filesystem::create_directories(folder, error);
        *location = IO::Location(FromUtf8(host.drive_.ToHostText(folder)));
        return NoError;
    }

    // Notes the request, then lets Controls::saveView decide: fail, claim success without a file,
    // or write a TIFF to the path the add-on named.
    GSErrCode SaveView(const API_FileSavePars* save, const API_SavePars_Picture* picture) {
        if (save == nullptr || picture == nullptr || save->file == nullptr) return APIERR_GENERAL;
        GS::UniString path;
        save->file->ToPath(&path);
        // Built and stored before the outcome is chosen, so failed saves are recorded too. The
        // last member is true when every filler field of both records was zero.
        Records::Save record{save->fileTypeID,
                             picture->colorDepth,
                             {UInt8(picture->dithered), UInt8(picture->view2D), UInt8(picture->crop),
                              UInt8(picture->keepSelectionHighlight)},
                             Utf8(path),
                             save->filler_1 == 0 && AllZero(save->filler_2, sizeof save->filler_2) &&
                                 AllZero(picture->filler_2, sizeof picture->filler_2)};
        host.records_.saves.push_back(record);
        switch (host.controls_.saveView) {
            case Controls::SaveView::kFail: return APIERR_GENERAL;
            // The add-on is told that the save worked although no file was written, which tests
            // whether it checks for the file itself.
            case Controls::SaveView::kWriteNothing: return NoError;
            case Controls::SaveView::kWriteTiff: break;
        }
        const std::filesystem::path target = host.drive_.ToNative(record.path);
        // A view owned by the test takes precedence over the controls' drawing. The path goes
        // through the drive because the add-on names files in the host's form.
        std::shared_ptr<const PictureBytes> tiff =
            host.controls_.view ? host.controls_.view->Export(simhost::PictureFormat::kTiff, target)
                                : DrawnView().Export(simhost::PictureFormat::kTiff, target);
        // Only a cache asked for holds the saved TIFF beyond its file.
        cache.Saved(host.controls_.pictureCache ? tiff : nullptr);
        // An export that yields no bytes is reported to the add-on as a failed save.
        return tiff ? NoError : APIERR_GENERAL;
    }

    // Turns the TIFF in the input handle into a PNG in a new output handle. The PNG comes from the
    // cache, from a resumed conversion or from a full one, and the record says which way was
    // taken.
    GSErrCode ConvertPicture(API_MimePicture* mime) {
        if (mime == nullptr) return APIERR_GENERAL;
        const GSSize size = BMGetHandleSize(mime->inputHdl);
        // Recorded before any check, with null type names as empty text, so malformed requests
        // show up as well. The comparison with null notes whether the add-on cleared the output
        // field before calling.
        host.records_.conversions.push_back({mime->mimeIn ? mime->mimeIn : "", mime->mimeOut ? mime->mimeOut : "", size,
                                             mime->inContainsMime, mime->outDepth, mime->outputHdl == nullptr,
                                             AllZero(mime->filler_0, sizeof mime->filler_0) &&
                                                 AllZero(mime->filler_1, sizeof mime->filler_1)});
        switch (host.controls_.convert) {
            case Controls::Convert::kFail: return APIERR_GENERAL;
            case Controls::Convert::kNoHandle: return NoError;
            // Returns an error but still leaves a one-byte handle in outputHdl, so a test can see
            // what the add-on does with a handle it gets from a failed call.
            case Controls::Convert::kFailWithHandle:
                mime->outputHdl = BMAllocateHandle(1, 0, 0);
                return APIERR_GENERAL;
            case Controls::Convert::kReal: break;
        }
        // The null tests come first because strcmp and the dereference below need real pointers.
        // The type names must match exactly, including case.
        if (mime->inputHdl == nullptr || mime->mimeIn == nullptr || mime->mimeOut == nullptr ||
            std::strcmp(mime->mimeIn, "image/tiff") != 0 || std::strcmp(mime->mimeOut, "image/png") != 0)
            return APIERR_GENERAL;
        // A handle points to the pointer to its bytes, so one dereference gives the start of the
        // TIFF.
        const auto* tiff = reinterpret_cast<const std::uint8_t*>(*mime->inputHdl);
        const auto tiffSize = static_cast<std::size_t>(size);
        std::shared_ptr<const PictureBytes> png = host.controls_.pictureCache ? cache.Find(tiff, tiffSize) : nullptr;
        // back() is still the entry pushed at the top of this call. It is completed here because
        // the source of the PNG is known only after the lookup.
        host.records_.conversions.back().fromCache = png != nullptr;
        // Reached when the cache is off or has no match. The row comes from the converter and is
        // recorded even when no PNG resulted.
        if (!png && host.controls_.resumeConversions) {
            ResumingConversion::Converted converted = resuming.Convert(tiff, tiffSize);
            png = std::move(converted.png);
            host.records_.conversions.back().resumedAtRow = converted.resumedAtRow;
        } else if (!png) {
            png = PngOfTiff(tiff, tiffSize);
            // Stored with the TIFF it was made from, which is what Find is asked about on the next
            // conversion.
            if (host.controls_.pictureCache) cache.Converted(tiff, tiffSize, png);
        }
        // The raster and the encoder's working memory, each as large as the
        // picture, instead of staying in the heap the add-on's next steps grow.
        acsdk::MemoryControl::GiveBackFreedMemory();
        // Tested after the memory is given back, so a failed conversion releases its working
        // memory too.
        if (!png) return APIERR_GENERAL;
        // The PNG is copied because its bytes may be shared with the cache, while the handle
        // passes to the add-on. If the allocation fails, outputHdl stays as the add-on left it.
        GSHandle handle = BMAllocateHandle(static_cast<GSSize>(png->size()), 0, 0);
        if (handle == nullptr) return ErrMemoryFull;
        std::memcpy(*handle, png->data(), png->size());
        mime->outputHdl = handle;
        return NoError;
    }

    // --- IO::HostSeam -----------------------------------------------------------------
    // Locations hold the host's form of a place; only the disk sees native paths.
    std::string HostForm(const std::string& pathText) override { return host.drive_.HostForm(pathText); }
    std::string ToNative(const std::string& pathText) override { return host.drive_.ToNative(pathText).u8string(); }
    GSErrCode BeforeOpen(const std::string& path, IO::File::OnNotFound onNotFound, IO::File::OpenMode mode,
                         IO::AccessDeniedTreatment treatment) override {
        host.records_.fileOpens.push_back({path, onNotFound, mode, treatment});
        // Any mode other than ReadMode counts as writing, so a mode that does both obeys
        // failOpenForWriting.
        const bool writing = mode != IO::File::ReadMode;
        return (writing ? host.controls_.failOpenForWriting : host.controls_.failOpenForReading) ? ErrIO : NoError;
    }
    GSErrCode BeforeRead(const std::string&) override { return host.controls_.failReading ? ErrIO : NoError; }
    void AfterClose(const std::string& path, IO::File::OpenMode mode) override {
        // Deletes the file once it has been written and closed, so the add-on finds it gone
        // although every write succeeded. A failed removal is ignored.
        if (mode != IO::File::ReadMode && host.controls_.removeAfterWriting) {
            std::error_code error;
            std::filesystem::remove(host.drive_.ToNative(path), error);
        }
    }
    GSErrCode BeforeContains(const std::string& path) override {
        // Both sides are compared as native paths, not as the text the add-on used. The query is
        // counted even when failContains then makes it fail.
        if (host.drive_.ToNative(path) == host.drive_.ToNative("C:/tavro-dev-environment")) ++host.records_.markerQueries;
        return host.controls_.failContains ? ErrIO : NoError;
    }
    GSErrCode BeforeCreateFolder(const std::string& path) override {
        // The test's predicate gets the native path, so it can refuse chosen folders; with none
        // set, creation goes ahead.
        const auto& fail = host.controls_.failCreateFolder;
        return fail && fail(host.drive_.ToNative(path)) ? ErrIO : NoError;
    }

    // --- DG::HostSeam -------------------------------------------------------------------
    void BrowserLoadURL(const DG::Browser&, const std::string& url) override { host.page_->LoadURL(url); }
    void BrowserExecuteJS(const DG::Browser&, std::u16string_view script) override {
        // Runs before the script is passed on, so each script the add-on executes plants one leak
        // while the control is set.
        PlantLeak();
        host.page_->ExecuteHostJS(script);
    }
    // Allocates through the same memory calls the add-on uses, to show that a leak check notices a
    // lost block or handle. The pointers are kept so that the destructor can free them.
    void PlantLeak() {
        switch (host.controls_.plantedLeak) {
            case Controls::PlantedLeak::kNone: break;
            case Controls::PlantedLeak::kBlock:
                host.plantedBlocks_.push_back(GS::MemoryManager::Allocate(1, GS::MemoryManager::ThrowGSMemoryFull));
                break;
            case Controls::PlantedLeak::kHandle: host.plantedHandles_.push_back(BMAllocateHandle(1, 0, 0)); break;
        }
    }
    // The page learns names only. The functions themselves stay with the browser, where
    // CallFunction looks them up.
    void BrowserRegisterObject(const DG::Browser&, const JS::Object& object) override {
        std::vector<std::string> functions;
        for (const auto& function : object.GetFunctions()) functions.push_back(Utf8(function->GetName()));
        host.page_->RegisterObject(Utf8(object.GetName()), functions);
    }
    DG::FileDialogAnswer InvokeFileDialog(const DG::FileDialogRequest& request) override {
        host.records_.dialogs.push_back(request);
        // With no answerer set, every file dialog is cancelled. The request is recorded first, so
        // it is kept even if the answerer throws.
        DG::FileDialogAnswer answer = host.controls_.fileDialogs ? host.controls_.fileDialogs(request) : Cancel();
        // A folder dialog can only pick a folder that is there; an answerer
        // that says otherwise would let a page pass here that fails on Windows.
        if (answer.confirmed && !answer.folder.empty()) {
            std::error_code error;
            // Gives false for a plain file, a missing path and a failed query alike, so each of
            // these stops the test.
            if (!std::filesystem::is_directory(host.Drive().ToNative(answer.folder), error))
                throw std::invalid_argument("a folder dialog answer names no folder on the drive: " + answer.folder);
        }
        return answer;
    }
    void ItemResized(const DG::Item&, Int32 horizontal, Int32 vertical) override {
        // Shares one list with the begin and end marks, so the order tells whether a resize fell
        // inside a group: begin, resize, end.
        host.records_.layout.push_back({Records::LayoutEvent::kResize, horizontal, vertical});
    }
    void MoveResizeItems(const DG::Dialog&, bool begin) override {
        host.records_.layout.push_back({begin ? Records::LayoutEvent::kBegin : Records::LayoutEvent::kEnd});
    }
    void ItemsEnabled(const DG::Panel&, bool enabled) override { host.records_.itemsEnabled.push_back(enabled); }

    // --- OSUtils::HostSeam, Shell::HostSeam ---------------------------------------------
    bool OpenWithDefaultBrowser(const std::string& url) override {
        // Nothing is opened; the address is noted and the test decides what the add-on is told.
        host.records_.browserOpens.push_back(url);
        return host.controls_.defaultBrowserAnswer;
    }
    bool OpenDocument(const std::u16string& path) override {
        host.records_.shellOpens.push_back(tavro::Utf16ToUtf8(path));
        return true;
    }
};

// --- SimulatedArchicad ----------------------------------------------------------------

SimulatedArchicad::SimulatedArchicad(const std::filesystem::path& addOnPath, simhost::SimulatedDrive drive)
    : drive_(std::move(drive)), mapping_(drive_) {
    // Tested before anything process-wide is touched, so a refused second host leaves the first
    // one working.
    if (current != nullptr) throw std::logic_error("only one simulated Archicad at a time");
    controls_.specialFolder = drive_.UnderDrive("Users/Tester/AppData/Roaming/GRAPHISOFT");
    impl_ = std::make_unique<Impl>(*this);
    current = this;
    IO::InstallHostSeam(impl_.get());
    DG::InstallHostSeam(impl_.get());
    OSUtils::InstallHostSeam(impl_.get());
    Shell::InstallHostSeam(impl_.get());
    // Reads controls_.time at each call, so a test can move the time while the add-on runs.
    // Without a set time the real clock answers.
    acsdk::InstallClock([this] { return controls_.time ? *controls_.time : std::chrono::system_clock::now(); });
    try {
        // Loaded after the seams and the clock, because module-wide objects in the library may be
        // constructed during the load and call into them.
        library_ = std::make_unique<simhost::LoadedLibrary>(addOnPath);
        auto* getExported = reinterpret_cast<GetExportedFuncAddrsProc*>(library_->Symbol("GetExportedFuncAddrs"));
        if (getExported == nullptr || library_->Symbol("SetImportedFuncAddrs") == nullptr)
            throw std::runtime_error("the add-on lacks its exports");
        entryBytes_.fill(0xCD);  // shows that the add-on zeroes the record
        // The pattern goes into the record before the add-on fills it, and the result is copied
        // back to entryBytes_ afterwards. A byte still 0xCD there is one the add-on most likely
        // left untouched.
        std::memcpy(&entry_, entryBytes_.data(), sizeof entry_);
        getExported(&entry_);
        std::memcpy(entryBytes_.data(), &entry_, sizeof entry_);
        resources_ = RSInitModuleImageCache(reinterpret_cast<GSResModule>(getExported));
    } catch (...) {
        // A constructor that throws gets no destructor call, so everything is undone here. The
        // library goes first, while its own cleanup can still reach the seams; clearing `current`
        // allows another attempt.
        library_.reset();
        IO::InstallHostSeam(nullptr);
        DG::InstallHostSeam(nullptr);
        OSUtils::InstallHostSeam(nullptr);
        Shell::InstallHostSeam(nullptr);
        acsdk::InstallClock(nullptr);
        current = nullptr;
        throw;
    }
}

SimulatedArchicad::~SimulatedArchicad() {
    // Skipped when the add-on never initialized or was already released, so freeData is not called
    // twice for one Initialize.
    if (initialized_) FreeData();
    // Dropped while the library is still loaded, since the cache was set up from an address inside
    // it.
    RSRemoveModuleImageCache(resources_);
    library_.reset();  // the add-on's module-wide objects go with it
    // Freed only now, so planted leaks count as live for as long as the host exists.
    for (void* block : plantedBlocks_) GS::MemoryManager::Free(block);
    for (GSHandle& handle : plantedHandles_) BMKillHandle(&handle);
    IO::InstallHostSeam(nullptr);
    DG::InstallHostSeam(nullptr);
    OSUtils::InstallHostSeam(nullptr);
    Shell::InstallHostSeam(nullptr);
    acsdk::InstallClock(nullptr);
    current = nullptr;
}

// Hands the function table to the add-on. The table is built once and shared by successive hosts,
// which works because its entries hold no host and look it up at each call.
GSErrCode SimulatedArchicad::Connect() {
    static API_HostFunctionTable table = [] {
        // The braces set every entry to null, so a function not assigned below reads as null
        // rather than as a stray address.
        API_HostFunctionTable t{};
        t.registerMenu = &Impl::RegisterMenu;
        t.installMenuHandler = &Impl::InstallMenuHandler;
        t.getMenuItemFlags = &Impl::GetMenuItemFlags;
        t.setMenuItemFlags = &Impl::SetMenuItemFlags;
        t.registerModelessWindow = &Impl::RegisterModelessWindow;
        t.catchProjectEvent = &Impl::CatchProjectEvent;
        t.keepInMemory = &Impl::KeepInMemory;
        t.writeReport = &Impl::WriteReport;
        t.savePicture = &Impl::SavePicture;
        t.convertMimePicture = &Impl::ConvertMimePicture;
        t.getSpecFolder = &Impl::GetSpecFolder;
        return t;
    }();
    auto* setImported = reinterpret_cast<SetImportedFuncAddrsProc*>(library_->Symbol("SetImportedFuncAddrs"));
    return setImported(&table);
}

// Needs only the entry record filled by the constructor. The texts are converted to UTF-8 before
// envir goes out of scope.
Describe SimulatedArchicad::CheckEnvironment() {
    API_EnvirParams envir;
    const API_AddonType type = entry_.checkEnvironment(&envir);
    return {type, Utf8(envir.addOnInfo.name), Utf8(envir.addOnInfo.description)};
}

GSErrCode SimulatedArchicad::RegisterInterface() { return entry_.registerInterface(); }

GSErrCode SimulatedArchicad::Initialize() {
    const GSErrCode result = entry_.initialize(this);
    // Once set, the flag survives a later failed Initialize, so the add-on is still released for
    // the one that succeeded.
    initialized_ = initialized_ || result == NoError;
    return result;
}

GSErrCode SimulatedArchicad::FreeData() {
    // Cleared before the call, so the destructor does not release the add-on again even when
    // freeData returns an error or throws.
    initialized_ = false;
    return entry_.freeData();
}

// The whole start-up in host order; each step needs the one before it. Any refusal becomes an
// exception naming the step, so a test stops there.
void SimulatedArchicad::Start() {
    // Set before the first entry is called, so that it covers what the add-on allocates from then
    // on.
    acsdk::MemoryControl::GiveBackLargeBlocks(controls_.giveBackLargeBlocks);
    if (Connect() != NoError) throw std::runtime_error("SetImportedFuncAddrs failed");
    const API_AddonType type = CheckEnvironment().type;
    if (type == APIAddon_DontRegister || type == APIAddon_Unknown)
        throw std::runtime_error("CheckEnvironment did not register the add-on");
    if (RegisterInterface() != NoError) throw std::runtime_error("RegisterInterface failed");
    if (Initialize() != NoError) throw std::runtime_error("Initialize failed");
}

// The usual case, in which the item belongs to the menu whose handler is called. MenuCommandTo
// lets a test send a handler an item from another menu.
GSErrCode SimulatedArchicad::MenuCommand(Int16 menuResID, Int32 itemIndex) {
    return MenuCommandTo(menuResID, menuResID, itemIndex);
}

// Runs a call into the add-on and stops any exception there, as "palette message 7: text" in
// escapedExceptions, and answers APIERR_GENERAL. The error alone does not prove an exception,
// since the add-on may return it too; the list does. The entries Start calls are not wrapped, so
// their exceptions reach the test.
template <class Entry>
GSErrCode SimulatedArchicad::AtBoundary(const std::string& entry, Entry&& call) {
    try {
        return call();
    } catch (const GS::GSException& error) {
        records_.escapedExceptions.push_back(entry + ": " + Utf8(error.GetMessage()));
    } catch (const std::exception& error) {
        records_.escapedExceptions.push_back(entry + ": " + error.what());
    } catch (...) {
        records_.escapedExceptions.push_back(entry + ": unknown exception");
    }
    return APIERR_GENERAL;
}

GSErrCode SimulatedArchicad::MenuCommandTo(Int16 handlerMenu, Int16 menuResID, Int32 itemIndex) {
    API_MenuParams params;
    params.menuItemRef.menuResID = menuResID;
    params.menuItemRef.itemIndex = itemIndex;
    // The first handler installed for the menu takes the command. Without one the answer is an
    // error and nothing is recorded as escaped.
    for (const auto& [menu, handler] : menuHandlers_)
        if (menu == handlerMenu) return AtBoundary("menu command", [&] { return handler(&params); });
    return APIERR_GENERAL;
}

GSErrCode SimulatedArchicad::PaletteMessage(Int32 message, Int64 param) {
    // Also protects the use of palette_ below, which is set together with the callback.
    if (paletteCallback_ == nullptr) return APIERR_GENERAL;
    return AtBoundary("palette message " + std::to_string(message),
                      [&] {
                          return paletteCallback_(palette_->referenceID, static_cast<API_PaletteMessageID>(message),
                                                  param);
                      });
}

bool SimulatedArchicad::QueryPaletteVisible() {
    bool visible = true;  // the add-on must write its answer
    // The answer comes back through the address packed into the integer parameter. The local
    // outlives the call because the callback runs before PaletteMessage returns. If the add-on
    // writes nothing, the palette counts as visible.
    PaletteMessage(APIPalMsg_IsPaletteVisible, reinterpret_cast<GS::IntPtr>(&visible));
    return visible;
}

GSErrCode SimulatedArchicad::ProjectEvent(Int32 eventCode) {
    // Delivers only events whose bit is in the mask: with mask 5, event 4 is passed on and event 2
    // is dropped. A dropped event is no error.
    if (projectEventHandler_ == nullptr || (projectEventMask_ & eventCode) == 0) return NoError;
    return AtBoundary("project event " + std::to_string(eventCode), [&] { return projectEventHandler_(static_cast<API_NotifyEventID>(eventCode), 0); });
}

// Looked up by GUID at every use instead of being kept, because the add-on owns the palette and
// may create or destroy it between two calls. Null before registration or while no such palette
// exists.
DG::Palette* SimulatedArchicad::FindPalette() const {
    return palette_ ? DG::Simulation::FindPalette(palette_->guid) : nullptr;
}

void SimulatedArchicad::ResizePalette(Int32 horizontalChange, Int32 verticalChange) {
    if (DG::Palette* palette = FindPalette()) DG::Simulation::DeliverResize(*palette, horizontalChange, verticalChange);
}

bool SimulatedArchicad::RequestPaletteClose() {
    DG::Palette* palette = FindPalette();
    // False also when there is no palette to close.
    return palette != nullptr && DG::Simulation::DeliverCloseRequest(*palette);
}

// Calls a registered function as the page's script would, and words failures as a script engine
// does. The result holds the value, the error text the page would see, and the message of an
// exception that is not a GSException. That third part lets a test tell a deliberate script error
// from one that slipped out of the add-on.
CallResult SimulatedArchicad::CallFunction(const std::string& objectName, const std::string& functionName,
                                           const std::optional<nlohmann::json>& argument) {
    DG::Palette* palette = FindPalette();
    DG::Browser* browser = palette ? DG::Simulation::FindBrowser(*palette) : nullptr;
    if (browser == nullptr) return {std::nullopt, "ReferenceError: " + objectName + " is not defined", std::nullopt};
    for (const auto& object : browser->GetRegisteredObjects()) {
        if (Utf8(object->GetName()) != objectName) continue;
        for (const auto& function : object->GetFunctions()) {
            if (Utf8(function->GetName()) != functionName) continue;
            try {
                // The add-on's strings are freed where no host call sees
                // them: what the last call left goes back before the next one.
                acsdk::MemoryControl::GiveBackFreedMemory();
                // No argument gives the same null reference as EmptyReference(); a JSON null
                // argument gives an existing but empty value instead.
                GS::Ref<JS::Base> parameter = argument ? ToJsValue(*argument) : GS::Ref<JS::Base>();
                return {ToJson(function->Call(std::move(parameter))), std::nullopt, std::nullopt};
            } catch (const GS::GSException& error) {
                return {std::nullopt, "Error: " + Utf8(error.GetMessage()), std::nullopt};
            } catch (const std::exception& error) {
                return {std::nullopt, std::string("Error: ") + error.what(), error.what()};
            } catch (...) {
                return {std::nullopt, "Error", "unknown exception"};
            }
        }
        // The first object with the name decides: if it lacks the function, later objects of the
        // same name are not searched.
        return {std::nullopt, "TypeError: " + objectName + "." + functionName + " is not a function", std::nullopt};
    }
    return {std::nullopt, "ReferenceError: " + objectName + " is not defined", std::nullopt};
}

bool SimulatedArchicad::HasPalette() const { return FindPalette() != nullptr; }

bool SimulatedArchicad::PaletteVisible() const {
    const DG::Palette* palette = FindPalette();
    return palette != nullptr && palette->IsVisible();
}

bool SimulatedArchicad::PaletteItemsEnabled() const {
    const DG::Palette* palette = FindPalette();
    return palette != nullptr && palette->AreItemsEnabled();
}

// No value when the palette does not exist, so that absence is not mistaken for a size of zero.
std::optional<Size> SimulatedArchicad::PaletteSize() const {
    const DG::Palette* palette = FindPalette();
    if (palette == nullptr) return std::nullopt;
    return Size{palette->GetWidth(), palette->GetHeight()};
}

std::optional<Size> SimulatedArchicad::BrowserSize() const {
    DG::Palette* palette = FindPalette();
    // The browser is found through its palette, so a missing palette and a palette without a
    // browser give the same empty answer.
    const DG::Browser* browser = palette ? DG::Simulation::FindBrowser(*palette) : nullptr;
    if (browser == nullptr) return std::nullopt;
    return Size{browser->GetWidth(), browser->GetHeight()};
}

std::optional<std::string> SimulatedArchicad::PaletteTitle() const {
    const DG::Palette* palette = FindPalette();
    if (palette == nullptr) return std::nullopt;
    return Utf8(palette->GetTitle());
}

// These counts belong to the process rather than to one host, so a leak check compares them before
// and after the steps it examines.
std::size_t SimulatedArchicad::LiveAllocations() { return acsdk::MemoryControl::LiveAllocations(); }
std::size_t SimulatedArchicad::LiveHandles() { return acsdk::MemoryControl::LiveHandles(); }

}  // namespace acsim
