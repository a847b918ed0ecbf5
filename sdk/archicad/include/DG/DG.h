#pragma once
// The host's dialog manager as far as a palette add-on uses it: panels and
// their observers, dialogs, modeless palettes, items, the browser control
// and the system file dialogs. A panel takes its title, size and items from
// the add-on's GSDG dialog resource.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GSRoot/GSRoot.h"
#include "InputOutput/InputOutput.h"
#include "JavascriptEngine/JavascriptEngine.h"

#if defined(DG_BUILDING)
#define DG_DLL ACSDK_EXPORT
#else
#define DG_DLL ACSDK_IMPORT
#endif

namespace DG {

class Panel;
class Item;

// --- Panel events and observer --------------------------------------------------

class DG_DLL PanelEvent {
public:
    explicit PanelEvent(Panel* source) : source_(source) {}
    Panel* GetSource() const noexcept { return source_; }

private:
    Panel* source_;
};

class DG_DLL PanelOpenEvent : public PanelEvent {
    using PanelEvent::PanelEvent;
};
class DG_DLL PanelCloseEvent : public PanelEvent {
    using PanelEvent::PanelEvent;
};
class DG_DLL PanelCloseRequestEvent : public PanelEvent {
    using PanelEvent::PanelEvent;
};

class DG_DLL PanelResizeEvent : public PanelEvent {
public:
    PanelResizeEvent(Panel* source, Int32 horizontalChange, Int32 verticalChange)
        : PanelEvent(source), horizontal_(horizontalChange), vertical_(verticalChange) {}
    Int32 GetHorizontalChange() const noexcept { return horizontal_; }
    Int32 GetVerticalChange() const noexcept { return vertical_; }

private:
    Int32 horizontal_;
    Int32 vertical_;
};

// Notifications in the order of the observer's table; each does nothing
// unless overridden.
class DG_DLL PanelObserver : public GS::EventObserver {
public:
    PanelObserver();
    ~PanelObserver() override;
    virtual void PanelOpened(const PanelOpenEvent& event);
    virtual void PanelClosed(const PanelCloseEvent& event);
    virtual void PanelCloseRequested(const PanelCloseRequestEvent& event, bool* accepted);
    virtual void PanelResizing(const PanelResizeEvent& event);
    virtual void PanelResized(const PanelResizeEvent& event);
};

// --- Panels, dialogs, palettes ----------------------------------------------------

class DG_DLL Panel : public GS::ManagedObject {
public:
    Panel(GSResModule resModule, GSResID dialogResID);
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The panel that items are created on.
    Panel& GetReference() noexcept { return *this; }
    void Attach(PanelObserver& observer);
    void Detach(PanelObserver& observer);
    void EnableItems();
    void DisableItems();

    const GS::UniString& GetTitle() const noexcept { return title_; }
    Int32 GetWidth() const noexcept { return width_; }
    Int32 GetHeight() const noexcept { return height_; }
    bool AreItemsEnabled() const noexcept { return itemsEnabled_; }
    GSResModule GetResModule() const noexcept { return resModule_; }

private:
    friend class Item;
    friend struct Simulation;

    GSResModule resModule_;
    GSResID dialogResID_;
    GS::UniString title_;
    Int32 width_ = 0;
    Int32 height_ = 0;
    bool itemsEnabled_ = true;
    GS::Array<PanelObserver*> observers_;
    GS::Array<Item*> items_;
};

class DG_DLL Dialog : public Panel {
public:
    using Panel::Panel;
    ~Dialog() override;
    void BeginMoveResizeItems();
    void EndMoveResizeItems();
};

class DG_DLL ModelessBase : public Dialog {
public:
    using Dialog::Dialog;
    ~ModelessBase() override;
    void Show(Int16 refDialogID = -32768);
    void Hide();
    bool IsVisible() const noexcept { return visible_; }
    void BeginEventProcessing();
    void EndEventProcessing();
    bool IsProcessingEvents() const noexcept { return processing_; }

private:
    bool visible_ = false;
    bool processing_ = false;
};

class DG_DLL Palette : public ModelessBase {
public:
    Palette(GSResModule resModule, GSResID dialogResID, GSResModule dialogIconResModule, const GS::Guid& guid);
    ~Palette() override;
    const GS::Guid& GetGuid() const noexcept { return guid_; }

private:
    GS::Guid guid_;
};

// --- Items ----------------------------------------------------------------------------

class DG_DLL Item {
public:
    // Item `itemID` of the panel's dialog resource.
    Item(Panel& panel, Int16 itemID);
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    void Resize(Int32 horizontalChange, Int32 verticalChange);
    Int16 GetId() const noexcept { return id_; }
    Int32 GetWidth() const noexcept { return width_; }
    Int32 GetHeight() const noexcept { return height_; }
    Panel& GetPanel() const noexcept { return *panel_; }

private:
    Panel* panel_;
    Int16 id_;
    Int32 width_ = 0;
    Int32 height_ = 0;
};

class DG_DLL Browser : public Item {
public:
    Browser(Panel& panel, Int16 itemID);
    ~Browser() override;

    void LoadURL(const GS::UniString& url);
    void ExecuteJS(const GS::UniString& script);
    // The browser keeps the object for as long as it lives.
    void RegisterAsynchJSObject(const GS::Ref<JS::Object>& object);

    const GS::Array<GS::Ref<JS::Object>>& GetRegisteredObjects() const noexcept { return objects_; }

private:
    GS::Array<GS::Ref<JS::Object>> objects_;
};

// --- System dialogs ---------------------------------------------------------------------

class DG_DLL SystemDialog {
public:
    virtual ~SystemDialog();
};

class DG_DLL FileDialog : public SystemDialog {
public:
    // OpenFile lets the user pick any number of files.
    enum Type { OpenFile = 1, OpenFolder = 2, Save = 4 };

    explicit FileDialog(Type type);
    ~FileDialog() override;

    void SetTitle(const GS::UniString& title);
    void SetOKButtonText(const GS::UniString& text);
    void SetFolder(const IO::Location& folder);
    void SelectFile(const IO::Location& file, bool option);
    // True when the user confirmed; modal.
    bool Invoke();
    USize GetSelectionCount() const noexcept { return files_.GetSize(); }
    // An empty location past the selection.
    const IO::Location& GetSelectedFile(UIndex index) const;
    const IO::Location& GetSelectedFolder() const noexcept { return folder_; }

private:
    Type type_;
    GS::UniString title_;
    GS::UniString okText_;
    std::optional<IO::Location> startFolder_;
    std::optional<IO::Location> preselected_;
    bool preselectOption_ = false;
    GS::Array<IO::Location> files_;
    IO::Location folder_;
    IO::Location none_;
};

// --- Host side ----------------------------------------------------------------------------
// The simulated host installs a seam that sees everything the dialog manager
// does on the add-on's behalf and answers the file dialogs. Texts are UTF-8;
// paths in requests are native, paths in answers are host path texts (they
// become locations as IO::Location(text) makes them).

struct FileDialogRequest {
    int type = 0;
    std::string title;
    std::optional<std::string> okText;
    std::optional<std::string> folder;
    std::optional<std::string> selectedFile;
    bool selectOption = false;
};

struct FileDialogAnswer {
    bool confirmed = false;
    std::vector<std::string> files;
    std::string folder;  // empty: the dialog yields an empty location
};

class DG_DLL HostSeam {
public:
    virtual ~HostSeam();
    virtual void BrowserLoadURL(const Browser& browser, const std::string& url) = 0;
    // The script as the host string holds it (UTF-16): a long one need not
    // be copied on its way to the page.
    virtual void BrowserExecuteJS(const Browser& browser, std::u16string_view script) = 0;
    virtual void BrowserRegisterObject(const Browser& browser, const JS::Object& object) = 0;
    virtual FileDialogAnswer InvokeFileDialog(const FileDialogRequest& request) = 0;
    virtual void ItemResized(const Item& item, Int32 horizontalChange, Int32 verticalChange);
    virtual void MoveResizeItems(const Dialog& dialog, bool begin);
    virtual void ItemsEnabled(const Panel& panel, bool enabled);
    virtual void VisibilityChanged(const ModelessBase& window, bool visible);
};

DG_DLL void InstallHostSeam(HostSeam* seam);

// What the simulated host does to the add-on's windows.
struct DG_DLL Simulation {
    static Palette* FindPalette(const GS::Guid& guid);
    static Browser* FindBrowser(Panel& panel);
    static void DeliverResize(Palette& palette, Int32 horizontalChange, Int32 verticalChange);
    // Answers whether an observer accepted the request.
    static bool DeliverCloseRequest(Palette& palette);
};

}  // namespace DG
