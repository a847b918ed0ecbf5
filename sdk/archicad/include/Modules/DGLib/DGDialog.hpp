/*
 * Layers three window kinds on Panel: a bracket around item moves, then visibility and
 * event-processing state, then a GUID for identity.
 */
#pragma once
// Dialogs, modeless windows and palettes.

#include "DGPanel.hpp"
#include "GSGuid.hpp"

namespace DG {

class DG_DLL_EXPORT Dialog : public Panel {
public:
    using Panel::Panel;
    ~Dialog() override;
    void BeginMoveResizeItems();
    void EndMoveResizeItems();
};

class DG_DLL_EXPORT ModelessBase : public Dialog {
public:
    static constexpr short First = DG_DF_FIRST;

    using Dialog::Dialog;
    ~ModelessBase() override;
    void Show(short refDialId = First);
    void Hide();
    bool IsVisible() const;
    void BeginEventProcessing();
    void EndEventProcessing();

    // Host side.
    bool IsProcessingEvents() const noexcept { return processing_; }

private:
    // Inherited constructors leave both flags at these defaults, so a new window starts hidden and
    // outside event processing.
    bool visible_ = false;
    bool processing_ = false;
};

class DG_DLL_EXPORT Palette : public ModelessBase {
public:
    // Base constructors are not inherited here, so every palette must be given a GUID.
    explicit Palette(GSResModule resModule, short resId, GSResModule dialIconResModule, const GS::Guid& guid);
    ~Palette() override;

    // Host side.
    const GS::Guid& GetGuid() const noexcept { return guid_; }

private:
    GS::Guid guid_;
};

}  // namespace DG
