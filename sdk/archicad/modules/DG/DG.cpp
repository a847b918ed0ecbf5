/*
 * Panels, their items and the file dialog keep their own state here and report to a single
 * installed HostSeam, which stands for the screen and the user. State changes first and the seam
 * is told afterwards, so a seam reading the object sees the new values; with no seam the state
 * still changes silently. Sizes start from the dialog resource. Simulation works the other way,
 * finding palettes and browsers and delivering resize and close requests to the attached
 * observers.
 */
#include <algorithm>

#include "DGModule.hpp"
#include "DGSeam.hpp"
#include "HostText.h"
#include "RSSeam.hpp"
#include "UniStringAccess.hpp"

namespace DG {
namespace {

// Not owned: whoever installs a seam keeps it alive until another, or null, replaces it. Nothing
// that happened before the installation is reported to it.
HostSeam* seam = nullptr;
// Living palettes in order of construction; each adds itself when constructed and leaves when
// destroyed, so the pointers stay valid.
std::vector<Palette*> palettes;

using acsdk::FromUtf8;
using acsdk::Utf8;

std::string PathText(const IO::Location& location) {
    GS::UniString path;
    location.ToPath(&path);
    return Utf8(path);
}

}  // namespace

void InstallHostSeam(HostSeam* newSeam) { seam = newSeam; }

HostSeam::~HostSeam() = default;
// Empty bodies let a seam override only the notifications it needs.
void HostSeam::ItemResized(const Item&, Int32, Int32) {}
void HostSeam::MoveResizeItems(const Dialog&, bool) {}
void HostSeam::ItemsEnabled(const Panel&, bool) {}
void HostSeam::VisibilityChanged(const ModelessBase&, bool) {}

// --- PanelObserver ---------------------------------------------------------------

PanelObserver::PanelObserver() = default;
PanelObserver::~PanelObserver() = default;
void PanelObserver::PanelOpened(const PanelOpenEvent&) {}
void PanelObserver::PanelClosed(const PanelCloseEvent&) {}
void PanelObserver::PanelCloseRequested(const PanelCloseRequestEvent&, bool*) {}
void PanelObserver::PanelResizing(const PanelResizeEvent&) {}
void PanelObserver::PanelResized(const PanelResizeEvent&) {}

// --- Panel ---------------------------------------------------------------------------

Panel::Panel(GSResModule resModule, short resId) : resModule_(resModule), resId_(resId) {
    RS::DialogDescription dialog;
    // Without a description for this id the title and size keep their initial values, and
    // construction still succeeds.
    if (RS::GetDialogDescription(resModule, resId, &dialog)) {
        title_ = FromUtf8(dialog.title);
        width_ = dialog.width;
        height_ = dialog.height;
    }
}

Panel::~Panel() = default;

// Keeps a plain pointer, so the observer has to be detached before it dies. One attached twice is
// called twice for each event.
void Panel::Attach(PanelObserver& observer) { observers_.Push(&observer); }

// Rebuilds the list without the observer, which drops every entry of it; one that was never
// attached changes nothing.
void Panel::Detach(PanelObserver& observer) {
    GS::Array<PanelObserver*> kept;
    for (PanelObserver* attached : observers_)
        if (attached != &observer) kept.Push(attached);
    observers_ = kept;
}

void Panel::EnableItems() {
    itemsEnabled_ = true;
    if (seam) seam->ItemsEnabled(*this, true);
}

void Panel::DisableItems() {
    itemsEnabled_ = false;
    if (seam) seam->ItemsEnabled(*this, false);
}

Dialog::~Dialog() = default;
void Dialog::BeginMoveResizeItems() {
    if (seam) seam->MoveResizeItems(*this, true);
}
void Dialog::EndMoveResizeItems() {
    if (seam) seam->MoveResizeItems(*this, false);
}

ModelessBase::~ModelessBase() = default;

bool ModelessBase::IsVisible() const { return visible_; }

// The seam is told on each call, even if the palette was visible already.
void ModelessBase::Show(short) {
    visible_ = true;
    if (seam) seam->VisibilityChanged(*this, true);
}

void ModelessBase::Hide() {
    visible_ = false;
    if (seam) seam->VisibilityChanged(*this, false);
}

void ModelessBase::BeginEventProcessing() { processing_ = true; }
void ModelessBase::EndEventProcessing() { processing_ = false; }

Palette::Palette(GSResModule resModule, short resId, GSResModule, const GS::Guid& guid)
    : ModelessBase(resModule, resId), guid_(guid) {
    palettes.push_back(this);
}

Palette::~Palette() { palettes.erase(std::remove(palettes.begin(), palettes.end(), this), palettes.end()); }

// --- Items ------------------------------------------------------------------------------

Item::Item(const Panel& panel, short item) : panel_(&panel), id_(item) {
    RS::DialogDescription dialog;
    if (RS::GetDialogDescription(panel.resModule_, panel.resId_, &dialog)) {
        for (const RS::ItemDescription& item : dialog.items) {
            // The loop variable hides the parameter of the same name, hence the comparison with
            // id_. An id missing from the resource leaves the size as it was.
            if (item.id != id_) continue;
            width_ = item.width;
            height_ = item.height;
        }
    }
    panel.items_.Push(this);
}

Item::~Item() {
    GS::Array<Item*> kept;
    for (Item* item : panel_->items_)
        if (item != this) kept.Push(item);
    panel_->items_ = kept;
}

// Both arguments are differences, not sizes: a width of 300 with a change of -20 becomes 280.
void Item::Resize(short horizontalChange, short verticalChange) {
    width_ += horizontalChange;
    height_ += verticalChange;
    if (seam) seam->ItemResized(*this, horizontalChange, verticalChange);
}

Browser::Browser(const Panel& panel, short item) : Item(panel, item) {}
Browser::~Browser() = default;

void Browser::LoadURL(const GS::UniString& url) {
    if (seam) seam->BrowserLoadURL(*this, Utf8(url));
}

// True means the script was handed to the seam, not that it ran without error. It goes over as
// UTF-16 units, whereas LoadURL converts to UTF-8.
bool Browser::ExecuteJS(const GS::UniString& script) {
    if (seam == nullptr) return false;
    seam->BrowserExecuteJS(*this, acsdk::UniStringAccess::Units(script));
    return true;
}

bool Browser::RegisterAsynchJSObject(GS::Ref<JS::Object> object) {
    if (object == nullptr) return false;
    // This counted reference keeps the object alive as long as the browser, since the seam
    // receives only a plain reference.
    objects_.Push(object);
    if (seam) seam->BrowserRegisterObject(*this, *object);
    return true;
}

// --- File dialogs ---------------------------------------------------------------------

SystemDialog::~SystemDialog() = default;
bool SystemDialog::Invoke() { return InvokeImpl(); }
void SystemDialog::SetTitle(const GS::UniString& title) { title_ = title; }
void SystemDialog::SetOKButtonText(const GS::UniString& text) { okText_ = text; }

FileDialog::FileDialog(Type type) : type_(type) {}
FileDialog::~FileDialog() = default;

bool FileDialog::SetFolder(const IO::Location& location) {
    startFolder_ = location;
    hasStartFolder_ = true;
    return true;
}

bool FileDialog::SelectFile(IO::Location location, bool needToDeleteExtension) {
    preselected_ = location;
    hasPreselected_ = true;
    needToDeleteExtension_ = needToDeleteExtension;
    return true;
}

// Drops the previous answer first, so a run without a seam leaves no old selection behind.
// Optional settings enter the request only when they were given, letting the seam tell them from
// unset ones.
bool FileDialog::InvokeImpl() {
    files_.Clear();
    folder_ = IO::Location();
    if (seam == nullptr) return false;
    FileDialogRequest request;
    request.type = type_;
    request.title = Utf8(GetTitleText());
    if (!GetOKButtonText().IsEmpty()) request.okText = Utf8(GetOKButtonText());
    if (hasStartFolder_) request.folder = PathText(startFolder_);
    if (hasPreselected_) request.selectedFile = PathText(preselected_);
    request.selectOption = needToDeleteExtension_;
    const FileDialogAnswer answer = seam->InvokeFileDialog(request);
    // The selection is taken over whether or not the dialog was confirmed, so callers go by the
    // returned flag.
    for (const std::string& file : answer.files) files_.Push(IO::Location(FromUtf8(file)));
    if (!answer.folder.empty()) folder_ = IO::Location(FromUtf8(answer.folder));
    return answer.confirmed;
}

USize FileDialog::GetSelectionCount() const { return files_.GetSize(); }
const IO::Location& FileDialog::GetSelectedFolder() const { return folder_; }

const IO::Location& FileDialog::GetSelectedFile(UIndex index) const {
    // An index past the end, including 0 with no selection, yields none_ instead of failing.
    return index < files_.GetSize() ? files_[index] : none_;
}

// --- Simulation ---------------------------------------------------------------------------

Palette* Simulation::FindPalette(const GS::Guid& guid) {
    for (Palette* palette : palettes)
        if (palette->GetGuid() == guid) return palette;
    return nullptr;
}

Browser* Simulation::FindBrowser(Panel& panel) {
    for (Item* item : panel.items_)
        if (auto* browser = dynamic_cast<Browser*>(item)) return browser;
    return nullptr;
}

// Plays a user's resize: at width 400 a change of 50 makes the palette 450 before PanelResizing is
// called. Items are not touched, so moving them is up to the observers.
void Simulation::DeliverResize(Palette& palette, Int32 horizontalChange, Int32 verticalChange) {
    palette.width_ += horizontalChange;
    palette.height_ += verticalChange;
    const PanelResizeEvent event(&palette, static_cast<short>(horizontalChange), static_cast<short>(verticalChange));
    // Iterating over a copy lets observers attach or detach during the calls. One detached
    // meanwhile still gets the rest of this round and must stay alive for it.
    const GS::Array<PanelObserver*> observers = palette.observers_;
    for (PanelObserver* observer : observers) observer->PanelResizing(event);
    for (PanelObserver* observer : observers) observer->PanelResized(event);
}

// Observers share one flag, so the last to write it decides; if none does, the request is refused.
// The palette is not hidden here.
bool Simulation::DeliverCloseRequest(Palette& palette) {
    bool accepted = false;
    const PanelCloseRequestEvent event(&palette);
    const GS::Array<PanelObserver*> observers = palette.observers_;
    for (PanelObserver* observer : observers) observer->PanelCloseRequested(event, &accepted);
    return accepted;
}

}  // namespace DG
