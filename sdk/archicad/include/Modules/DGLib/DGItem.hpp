#pragma once
// Items of a panel.

#include "DGPanel.hpp"

namespace DG {

class DG_DLL_EXPORT Item {
public:
    // Item `item` of the panel's dialog resource.
    Item(const Panel& panel, short item);
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    void Resize(short hGrow, short vGrow);

    // Host side.
    short GetId() const noexcept { return id_; }
    Int32 GetWidth() const noexcept { return width_; }
    Int32 GetHeight() const noexcept { return height_; }
    const Panel& GetPanel() const noexcept { return *panel_; }

private:
    const Panel* panel_;
    short id_;
    Int32 width_ = 0;
    Int32 height_ = 0;
};

}  // namespace DG
