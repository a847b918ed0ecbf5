#include "DG/DG.h"

#include <algorithm>

#include "HostText.h"
#include "RS/RS.h"

namespace DG {
namespace {

HostSeam* seam = nullptr;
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

Panel::Panel(GSResModule resModule, GSResID dialogResID) : resModule_(resModule), dialogResID_(dialogResID) {
    RS::DialogDescription dialog;
    if (RS::GetDialogDescription(resModule, dialogResID, &dialog)) {
        title_ = FromUtf8(dialog.title);
        width_ = dialog.width;
        height_ = dialog.height;
    }
}

Panel::~Panel() = default;

void Panel::Attach(PanelObserver& observer) { observers_.Push(&observer); }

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

void ModelessBase::Show(Int16) {
    visible_ = true;
    if (seam) seam->VisibilityChanged(*this, true);
}

void ModelessBase::Hide() {
    visible_ = false;
    if (seam) seam->VisibilityChanged(*this, false);
}

void ModelessBase::BeginEventProcessing() { processing_ = true; }
void ModelessBase::EndEventProcessing() { processing_ = false; }

Palette::Palette(GSResModule resModule, GSResID dialogResID, GSResModule, const GS::Guid& guid)
    : ModelessBase(resModule, dialogResID), guid_(guid) {
    palettes.push_back(this);
}

Palette::~Palette() { palettes.erase(std::remove(palettes.begin(), palettes.end(), this), palettes.end()); }

// --- Items ------------------------------------------------------------------------------

Item::Item(Panel& panel, Int16 itemID) : panel_(&panel), id_(itemID) {
    RS::DialogDescription dialog;
    if (RS::GetDialogDescription(panel.resModule_, panel.dialogResID_, &dialog)) {
        for (const RS::ItemDescription& item : dialog.items) {
            if (item.id != itemID) continue;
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

void Item::Resize(Int32 horizontalChange, Int32 verticalChange) {
    width_ += horizontalChange;
    height_ += verticalChange;
    if (seam) seam->ItemResized(*this, horizontalChange, verticalChange);
}

Browser::Browser(Panel& panel, Int16 itemID) : Item(panel, itemID) {}
Browser::~Browser() = default;

void Browser::LoadURL(const GS::UniString& url) {
    if (seam) seam->BrowserLoadURL(*this, Utf8(url));
}

void Browser::ExecuteJS(const GS::UniString& script) {
    if (seam) seam->BrowserExecuteJS(*this, std::u16string_view(script.ToUStr(), script.GetLength()));
}

void Browser::RegisterAsynchJSObject(const GS::Ref<JS::Object>& object) {
    if (object.IsNull()) return;
    objects_.Push(object);
    if (seam) seam->BrowserRegisterObject(*this, *object);
}

// --- File dialogs ---------------------------------------------------------------------

SystemDialog::~SystemDialog() = default;

FileDialog::FileDialog(Type type) : type_(type) {}
FileDialog::~FileDialog() = default;

void FileDialog::SetTitle(const GS::UniString& title) { title_ = title; }
void FileDialog::SetOKButtonText(const GS::UniString& text) { okText_ = text; }
void FileDialog::SetFolder(const IO::Location& folder) { startFolder_ = folder; }

void FileDialog::SelectFile(const IO::Location& file, bool option) {
    preselected_ = file;
    preselectOption_ = option;
}

bool FileDialog::Invoke() {
    files_.Clear();
    folder_ = IO::Location();
    if (seam == nullptr) return false;
    FileDialogRequest request;
    request.type = type_;
    request.title = Utf8(title_);
    if (!okText_.IsEmpty()) request.okText = Utf8(okText_);
    if (startFolder_) request.folder = PathText(*startFolder_);
    if (preselected_) request.selectedFile = PathText(*preselected_);
    request.selectOption = preselectOption_;
    const FileDialogAnswer answer = seam->InvokeFileDialog(request);
    for (const std::string& file : answer.files) files_.Push(IO::Location(FromUtf8(file)));
    if (!answer.folder.empty()) folder_ = IO::Location(FromUtf8(answer.folder));
    return answer.confirmed;
}

const IO::Location& FileDialog::GetSelectedFile(UIndex index) const {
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

void Simulation::DeliverResize(Palette& palette, Int32 horizontalChange, Int32 verticalChange) {
    palette.width_ += horizontalChange;
    palette.height_ += verticalChange;
    const PanelResizeEvent event(&palette, horizontalChange, verticalChange);
    const GS::Array<PanelObserver*> observers = palette.observers_;
    for (PanelObserver* observer : observers) observer->PanelResizing(event);
    for (PanelObserver* observer : observers) observer->PanelResized(event);
}

bool Simulation::DeliverCloseRequest(Palette& palette) {
    bool accepted = false;
    const PanelCloseRequestEvent event(&palette);
    const GS::Array<PanelObserver*> observers = palette.observers_;
    for (PanelObserver* observer : observers) observer->PanelCloseRequested(event, &accepted);
    return accepted;
}

}  // namespace DG
