#pragma once
// Panels and their observers. A panel takes its title, size and items from
// the add-on's 'GDLG' dialog resource.

#include "DGDefs.h"
#include "EventObserver.hpp"
#include "RSTypes.hpp"

namespace DG {

class Panel;
class Item;

class DG_DLL_EXPORT PanelEvent {
public:
    explicit PanelEvent(Panel* source) : source_(source) {}
    Panel* GetSource() const noexcept { return source_; }

private:
    Panel* source_;
};

class DG_DLL_EXPORT PanelOpenEvent : public PanelEvent {
    using PanelEvent::PanelEvent;
};
class DG_DLL_EXPORT PanelCloseEvent : public PanelEvent {
    using PanelEvent::PanelEvent;
};
class DG_DLL_EXPORT PanelCloseRequestEvent : public PanelEvent {
    using PanelEvent::PanelEvent;
};

class DG_DLL_EXPORT PanelResizeEvent : public PanelEvent {
public:
    PanelResizeEvent(Panel* source, short horizontalChange, short verticalChange)
        : PanelEvent(source), horizontal_(horizontalChange), vertical_(verticalChange) {}
    short GetHorizontalChange() const { return horizontal_; }
    short GetVerticalChange() const { return vertical_; }

private:
    short horizontal_;
    short vertical_;
};

// Notifications in the order of the observer's table; each does nothing
// unless overridden.
class DG_DLL_EXPORT PanelObserver : public GS::EventObserver {
public:
    PanelObserver();
    ~PanelObserver() override;

protected:
    friend struct Simulation;
    virtual void PanelClosed(const PanelCloseEvent& ev);
    virtual void PanelCloseRequested(const PanelCloseRequestEvent& ev, bool* accepted);
    virtual void PanelOpened(const PanelOpenEvent& ev);
    virtual void PanelResizing(const PanelResizeEvent& ev);
    virtual void PanelResized(const PanelResizeEvent& ev);
};

class DG_DLL_EXPORT Panel : public GS::ManagedObject {
public:
    Panel(GSResModule resModule, short resId);
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The panel items are created on.
    const Panel& GetReference() const { return *this; }
    void Attach(PanelObserver& observer);
    void Detach(PanelObserver& observer);
    void EnableItems();
    void DisableItems();

    // Host side: what the panel took from its resource, and its state.
    const GS::UniString& GetTitle() const noexcept { return title_; }
    Int32 GetWidth() const noexcept { return width_; }
    Int32 GetHeight() const noexcept { return height_; }
    bool AreItemsEnabled() const noexcept { return itemsEnabled_; }

private:
    friend class Item;
    friend struct Simulation;

    GSResModule resModule_;
    short resId_;
    GS::UniString title_;
    Int32 width_ = 0;
    Int32 height_ = 0;
    bool itemsEnabled_ = true;
    GS::Array<PanelObserver*> observers_;
    mutable GS::Array<Item*> items_;
};

}  // namespace DG
